// Kept apart from everything else, as x_keys.cpp is: Xlib's macros clash
// with C++ headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace testsupport {
namespace {

// The tests' own connection to the display, or null.
Display* ownConnection() {
  static Display* const display = XOpenDisplay(nullptr);
  return display;
}

// The 32-bit property of the window, or `otherwise`.
unsigned long cardinalProperty(Display* display, Window window, const char* name, Atom type,
                               unsigned long otherwise) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(display, name, False);
  unsigned long value = otherwise;
  if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format, &count,
                         &remaining, &data) == Success &&
      actualType == type && format == 32 && count == 1)
    value = *reinterpret_cast<unsigned long*>(data);
  if (data != nullptr) XFree(data);
  return value;
}

// The window's name, or "".
std::string nameOf(Display* display, Window window) {
  XTextProperty text{};
  std::string name;
  if (XGetTextProperty(display, window, &text, XInternAtom(display, "WM_NAME", False)) != 0 &&
      text.value != nullptr)
    name.assign(reinterpret_cast<const char*>(text.value), text.nitems);
  if (text.value != nullptr) XFree(text.value);
  return name;
}

// Whether the process runs: a killed program's windows stay on the screen a
// moment after it, until the X server has seen it go.
bool processRuns(unsigned long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The state follows the command's name, which ends at the last ')'.
  const auto nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos || nameEnd + 2 >= line.size()) return false;
  const char state = line[nameEnd + 2];
  return state != 'Z' && state != 'X';
}

// The viewable windows of this name below `parent` (frames of a window
// manager hold the programs' windows) that a process other than `own` made
// and that still runs, bottom to top.
void viewableWindowsBelow(Display* display, Window parent, const std::string& name, unsigned long own,
                          std::vector<Window>& found) {
  Window root = 0, parentOfParent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, parent, &root, &parentOfParent, &children, &count) == 0) return;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
      continue;
    const unsigned long pid = cardinalProperty(display, children[i], "_NET_WM_PID", XA_CARDINAL, 0);
    if (pid != 0 && pid != own && nameOf(display, children[i]) == name) {
      if (processRuns(pid)) found.push_back(children[i]);
    } else {
      viewableWindowsBelow(display, children[i], name, own, found);
    }
  }
  if (children != nullptr) XFree(children);
}

}  // namespace

// Sends the window what a window manager sends when the user clicks the
// close button of its title bar (WM_DELETE_WINDOW in a WM_PROTOCOLS
// message), from a connection of the tests' own. Returns once the server
// has it; the program reads it from its message loop.
bool askToCloseThroughServer(unsigned long window) {
  Display* const display = ownConnection();
  if (display == nullptr || window == 0) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return sent != 0;
}

}  // namespace testsupport

namespace testsupport {

// Destroys the window from a connection of the tests' own, as a program
// that does away with other programs' windows does. Returns once the server
// has done it; the program hears of it from its message loop.
bool destroyThroughServer(unsigned long window) {
  Display* const display = ownConnection();
  if (display == nullptr || window == 0) return false;
  XDestroyWindow(display, window);
  XSync(display, False);
  return true;
}

// The viewable windows of this name that another process than the tests'
// made (a window manager's frame may hold them), by the process ID the
// framework sets on its windows, bottom to top.
std::vector<unsigned long> viewableWindowsOfAnotherProcess(const std::string& name) {
  Display* const display = ownConnection();
  std::vector<Window> found;
  if (display != nullptr)
    viewableWindowsBelow(display, DefaultRootWindow(display), name, static_cast<unsigned long>(getpid()),
                         found);
  return {found.begin(), found.end()};
}

// The first of them, or 0 when there is none.
unsigned long viewableWindowOfAnotherProcess(const std::string& name) {
  const auto found = viewableWindowsOfAnotherProcess(name);
  return found.empty() ? 0 : found.front();
}

// The process that made the window, as it names itself (_NET_WM_PID), or 0.
unsigned long processOfWindow(unsigned long window) {
  Display* const display = ownConnection();
  return display == nullptr || window == 0 ? 0
                                           : cardinalProperty(display, window, "_NET_WM_PID", XA_CARDINAL, 0);
}

// How many viewable windows that the window manager leaves alone
// (override-redirect: menus, tooltips) there are on the screen.
int viewableUnmanagedWindows() {
  Display* const display = ownConnection();
  if (display == nullptr) return 0;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return 0;
  int unmanaged = 0;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable &&
        attributes.override_redirect && attributes.width > 1 && attributes.height > 1)
      ++unmanaged;
  }
  if (children != nullptr) XFree(children);
  return unmanaged;
}

// Where the window's top-left corner is on the screen, as the server places
// it (a window manager may have moved it since the program last heard).
bool windowOriginOnScreen(unsigned long window, int& x, int& y) {
  Display* const display = ownConnection();
  if (display == nullptr || window == 0) return false;
  Window child = 0;
  return XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0;
}

namespace {

// The frame's extents (left, right, top, bottom) that a window manager
// named on the window; false when it named none.
bool frameExtents(Display* display, Window window, long extents[4]) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  const bool named =
      XGetWindowProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                         XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success &&
      type == XA_CARDINAL && format == 32 && count == 4;
  if (named)
    for (int i = 0; i < 4; ++i) extents[i] = reinterpret_cast<long*>(data)[i];
  if (data != nullptr) XFree(data);
  return named;
}

}  // namespace

bool windowManagerRuns();
bool framedByAWindowManager(unsigned long window);

// Where the window's top-left corner is on the screen once the X server
// shows it as a user sees it placed: viewable and, when a window manager
// runs, framed by it, with its frame's extents named (a window the window
// manager leaves alone, a menu, has none).
bool placedOnScreen(unsigned long window, int& x, int& y) {
  Display* const display = ownConnection();
  XWindowAttributes attributes;
  if (display == nullptr || window == 0 || XGetWindowAttributes(display, window, &attributes) == 0 ||
      attributes.map_state != IsViewable)
    return false;
  long extents[4] = {};
  if (!attributes.override_redirect && windowManagerRuns() &&
      (!framedByAWindowManager(window) || !frameExtents(display, window, extents)))
    return false;
  return windowOriginOnScreen(window, x, y);
}

// The child of the root window that is or holds the window (a window
// manager's frame holds it), or 0.
Window topLevelOf(Display* display, Window window) {
  for (;;) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return 0;
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) return window;
    window = parent;
  }
}

// Maps a window of the tests' own over the whole screen, above the others,
// and gives it the keyboard focus, as a program the user turns to does;
// returns it once the server has done so, or 0.
unsigned long openWindowInFront() {
  Display* const display = ownConnection();
  if (display == nullptr) return 0;
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                                            static_cast<unsigned>(DisplayWidth(display, screen)),
                                            static_cast<unsigned>(DisplayHeight(display, screen)), 0,
                                            BlackPixel(display, screen), WhitePixel(display, screen));
  XSelectInput(display, window, StructureNotifyMask);
  XMapRaised(display, window);
  XEvent event{};
  do XWindowEvent(display, window, StructureNotifyMask, &event);
  while (event.type != MapNotify);
  XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
  return window;
}

void destroyWindowOfTheTests(unsigned long window) {
  Display* const display = ownConnection();
  if (display == nullptr || window == 0) return;
  XDestroyWindow(display, window);
  XSync(display, False);
}

// Whether the top-level window that holds `upper` is viewable and stands
// above the one that holds `lower` in the root window's stacking order, as
// the server stacks them.
bool stackedAboveThroughServer(unsigned long upper, unsigned long lower) {
  Display* const display = ownConnection();
  if (display == nullptr) return false;
  const Window upperTop = topLevelOf(display, upper), lowerTop = topLevelOf(display, lower);
  XWindowAttributes attributes;
  if (upperTop == 0 || lowerTop == 0 || upperTop == lowerTop ||
      XGetWindowAttributes(display, upperTop, &attributes) == 0 || attributes.map_state != IsViewable)
    return false;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return false;
  int upperAt = -1, lowerAt = -1;
  for (unsigned int i = 0; i < count; ++i) {  // bottom to top
    if (children[i] == upperTop) upperAt = static_cast<int>(i);
    if (children[i] == lowerTop) lowerAt = static_cast<int>(i);
  }
  if (children != nullptr) XFree(children);
  return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
}

// Whether the keyboard focus is in the top-level window that holds the
// window (a window manager's frame holds it), as the server has it.
bool holdsFocusThroughServer(unsigned long window) {
  Display* const display = ownConnection();
  if (display == nullptr || window == 0) return false;
  Window focus = 0;
  int revertTo = 0;
  XGetInputFocus(display, &focus, &revertTo);
  if (focus == None || focus == PointerRoot) return false;
  const Window top = topLevelOf(display, window);
  return top != 0 && topLevelOf(display, focus) == top;
}

// Where the close button of the title bar a window manager gave the window
// is on the screen: at the right end of the frame's top edge (openbox's
// layout ends with it), square in the title bar's height.
bool closeButtonOnScreen(unsigned long window, int& x, int& y) {
  Display* const display = ownConnection();
  if (display == nullptr || window == 0) return false;
  long extents[4] = {};  // left, right, top, bottom
  frameExtents(display, window, extents);
  XWindowAttributes attributes;
  Window child = 0;
  if (extents[2] <= 0 || XGetWindowAttributes(display, window, &attributes) == 0 ||
      XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) == 0)
    return false;
  const int title = static_cast<int>(extents[2]);
  x += attributes.width + static_cast<int>(extents[1]) - title / 2;
  y -= title / 2;
  return true;
}

bool framedByAWindowManager(unsigned long window) {
  Display* const display = ownConnection();
  if (display == nullptr || window == 0) return false;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return false;
  if (children != nullptr) XFree(children);
  return parent != root;
}

// Whether the window manager frames a window mapped now: one still starting
// drops the requests to map a window that come meanwhile. A window of the
// tests' own that takes no keyboard focus is mapped again and again until it
// is framed, within the patience, and then destroyed.
bool windowManagerFramesNewWindows(int patienceMs) {
  Display* const display = ownConnection();
  if (display == nullptr) return false;
  const Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = False;
  XSetWMHints(display, probe, &hints);
  constexpr int stepMs = 20, mapEverySteps = 5;
  bool framed = false;
  for (int step = 0; !framed && step * stepMs < patienceMs; ++step) {
    if (step % mapEverySteps == 0) {
      XMapWindow(display, probe);
      XSync(display, False);
    }
    framed = framedByAWindowManager(probe);
    if (!framed) usleep(stepMs * 1000);
  }
  XDestroyWindow(display, probe);
  XSync(display, False);
  return framed;
}

// A window manager runs on the display: the root window names its check
// window, which names itself (one that ended leaves the root's name behind).
bool windowManagerRuns() {
  Display* const display = ownConnection();
  if (display == nullptr) return false;
  const unsigned long check =
      cardinalProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 0);
  return check != 0 && cardinalProperty(display, check, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 0) == check;
}

}  // namespace testsupport
