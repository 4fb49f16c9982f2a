#pragma once
// Hands every X event that waits in Xlib's queue to the windows at once.
//
// JUCE reads its X events when the connection's socket becomes readable.
// Any other call that talks to the server (a reply it waits for, a flush, a
// look for one kind of event) reads the events that arrived meanwhile into
// Xlib's queue; the socket then has nothing more to read, and those events
// would wait for the next event from the server: keys typed quickly, and the
// command after them, would wait until the mouse moves. While an object of
// this class lives, every event that enters the queue wakes the message
// loop, which hands the queue to JUCE's handler of the connection.
//
// One at a time, on the message thread, while JUCE's windowing is up; it does
// nothing without an X display.

namespace ui {

class XEventDelivery {
 public:
  XEventDelivery();
  ~XEventDelivery();
  XEventDelivery(const XEventDelivery&) = delete;
  XEventDelivery& operator=(const XEventDelivery&) = delete;

 private:
  // Runs on the message loop once events entered the queue.
  void deliverQueuedEvents();

  void* display_ = nullptr;
  int wakeFd_ = -1;
};

}  // namespace ui
