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
// It also tells when a native window of the program is destroyed, which
// JUCE does not: a window another X client destroyed leaves its component
// with a peer that shows nothing. And it keeps the window manager's word of
// where the watched window is from closing menus when it repeats the last
// one or tells where JUCE has the window already: JUCE would take it for a
// drag of the title bar and close the menu that the click which activated
// the window had just opened.
//
// One at a time, on the message thread, while JUCE's windowing is up; it does
// nothing without an X display.

#include <functional>

namespace juce {
class Component;
}

namespace ui {

class XEventDelivery {
 public:
  XEventDelivery();
  ~XEventDelivery();
  XEventDelivery(const XEventDelivery&) = delete;
  XEventDelivery& operator=(const XEventDelivery&) = delete;

  // From now on `destroyed` runs on the message loop, after the events
  // before it went to the windows, once the server tells that this native
  // window (a peer's handle) was destroyed, by the program or another
  // client, or at once when it is gone already; it replaces the window
  // watched before.
  void watchWindow(void* nativeWindow, std::function<void()> destroyed);
  // From now on `destroyed` runs on the message loop, after the events
  // before it went to the windows, with the component of each other window
  // of the program (a peer's) that another X client destroyed.
  void watchOtherWindows(std::function<void(juce::Component&)> destroyed);

 private:
  // Runs on the message loop once events entered the queue.
  void deliverQueuedEvents();
  // Tells of each peer but the watched window's whose window is gone.
  void tellOfOtherWindowsGone();

  void* display_ = nullptr;
  int wakeFd_ = -1;
  std::function<void()> destroyed_;
  std::function<void(juce::Component&)> otherDestroyed_;
};

}  // namespace ui
