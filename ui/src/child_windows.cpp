// Reaches into JUCE's own X connection. JUCE's internal header needs the
// module's headers, and Xlib's, before it.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_basics/native/x11/juce_linux_XWindowSystem.h>
// clang-format on

#include "child_windows.h"

#include <sys/wait.h>

#include <climits>
#include <vector>

#include "x_properties.h"

namespace ui {
namespace {

// Whether the process is a child of this one (running, or ended and not
// waited for yet), as the kernel knows it; waits for nothing, reaps nothing.
bool isChildProcess(unsigned long pid) {
  if (pid == 0 || pid > static_cast<unsigned long>(INT_MAX)) return false;
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// The windows of the programs on the screen, bottom to top: those a window
// manager lists, or else the root window's own.
std::vector<unsigned long> clientWindows(::Display* display, ::Window root) {
  if (windowManagerRuns(display, root)) {
    auto listed = property(display, root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW, 4096);
    if (!listed.empty()) return listed;
  }
  ::Window rootOfRoot = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  std::vector<unsigned long> windows;
  if (XQueryTree(display, root, &rootOfRoot, &parent, &children, &count) != 0)
    windows.assign(children, children + count);
  if (children != nullptr) XFree(children);
  return windows;
}

// The viewable windows of the program's child processes, bottom to top.
std::vector<::Window> childWindows(::Display* display, ::Window root) {
  std::vector<::Window> found;
  for (const unsigned long window : clientWindows(display, root)) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable ||
        attributes.override_redirect)
      continue;
    const auto pid = property(display, window, "_NET_WM_PID", XA_CARDINAL, 1);
    if (pid.size() == 1 && isChildProcess(pid[0])) found.push_back(window);
  }
  return found;
}

void activate(::Display* display, ::Window root, ::Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // as the user asks it, through a pager
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

}  // namespace

void bringChildWindowsToFront() {
  auto* windowing = juce::XWindowSystem::getInstanceWithoutCreating();
  ::Display* display = windowing != nullptr ? windowing->getDisplay() : nullptr;
  if (display == nullptr) return;
  juce::XWindowSystemUtilities::ScopedXLock lock;
  const ::Window root = DefaultRootWindow(display);
  const auto windows = childWindows(display, root);
  if (windows.empty()) return;
  for (const ::Window window : windows) XRaiseWindow(display, window);
  if (windowManagerRuns(display, root)) activate(display, root, windows.back());
  // As the framework gives its own windows the focus: a window manager may
  // act on the request above with the time of an event before the click
  // that gave the focus away, which the server then ignores.
  XSetInputFocus(display, windows.back(), RevertToParent, CurrentTime);
  XFlush(display);
}

}  // namespace ui
