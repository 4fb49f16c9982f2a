// Calls on JUCE's own X connection made outside JUCE's handler of it, each
// of which reads what the server sent meanwhile. Kept apart: JUCE's internal
// headers need the module's headers, and Xlib's, before them.
// clang-format off
#include <X11/Xlib.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_basics/native/x11/juce_linux_XWindowSystem.h>
// clang-format on

#include "x_reads.h"

#include <poll.h>

namespace xreads {
namespace {

::Display* juceDisplay() { return juce::XWindowSystem::getInstance()->getDisplay(); }

}  // namespace

bool waitUntilSent(int timeoutMs) {
  pollfd connection{ConnectionNumber(juceDisplay()), POLLIN, 0};
  return poll(&connection, 1, timeoutMs) == 1;
}

void sync() { XSync(juceDisplay(), False); }

void flush() { XFlush(juceDisplay()); }

void pending() { XPending(juceDisplay()); }

void lookForOneKind(unsigned long window) {
  XEvent event;
  XCheckTypedWindowEvent(juceDisplay(), window, ColormapNotify, &event);
}

}  // namespace xreads
