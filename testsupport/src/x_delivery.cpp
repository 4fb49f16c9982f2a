// Reaches into JUCE's own X connection, so it is kept apart like x_keys.cpp.
// JUCE's internal headers need the module's headers before them.
// clang-format off
#include <X11/Xlib.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <juce_gui_basics/native/x11/juce_linux_XWindowSystem.h>
// clang-format on

namespace testsupport {

// JUCE reads its X events when the connection's socket becomes readable.
// Any call of the program that waits for a reply (a pointer or focus query
// from a timer) reads the events that arrived meanwhile into Xlib's queue,
// where they wait for the next event from the server; on a display where
// nobody moves the mouse none may come. A round trip on the program's
// connection takes in every event the server sent it before, and running
// the connection's callback hands them to the windows now.
void deliverSentEvents() {
  auto* windowing = juce::XWindowSystem::getInstance();
  ::Display* program = windowing != nullptr ? windowing->getDisplay() : nullptr;
  if (program == nullptr) return;
  {
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XSync(program, False);
  }
  juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(ConnectionNumber(program));
}

}  // namespace testsupport
