// Reaches into JUCE's own X connection and its run loop. JUCE's internal
// headers need the module's headers, and Xlib's, before them.
// clang-format off
#include <X11/Xlib.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <juce_gui_basics/native/x11/juce_linux_XWindowSystem.h>
// clang-format on

#include "ui/x_event_delivery.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "x_event_watch.h"

namespace ui {
namespace {

// Set from inside Xlib, on whichever thread read the events, with the
// display locked: so nothing but an atomic and one write to the event file
// descriptor, made at most once until the message loop has taken it.
std::atomic<int> wakeFd{-1};
std::atomic<bool> wakePending{false};
// The watched native window, and whether the server told of its end; and
// whether it told of the end of another window of the program's.
std::atomic<::Window> watchedWindow{0};
std::atomic<bool> watchedWindowDestroyed{false};
std::atomic<bool> otherWindowDestroyed{false};

void wakeMessageLoop() {
  if (wakePending.exchange(true)) return;
  const uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(wakeFd.load(), &one, sizeof one);
}

// Where the window manager last said the watched window is (its synthetic
// ConfigureNotify, in root coordinates); and where JUCE has it, its own
// moves included, once it has taken the events queued so far (none when
// the window manager has said something new since). Only the thread that
// reads events, with the display locked, uses them.
struct Placement {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Placement& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};
std::optional<Placement> toldPlacement;
std::optional<Placement> knownPlacement;

// Where JUCE has the native window on the screen, in the server's pixels;
// none when it is no peer's.
std::optional<Placement> placementKnownToJuce(::Window window) {
  for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i) {
    auto* peer = juce::ComponentPeer::getPeer(i);
    if (reinterpret_cast<::Window>(peer->getNativeHandle()) != window) continue;
    const auto bounds = juce::Desktop::getInstance().getDisplays().logicalToPhysical(peer->getBounds());
    return Placement{bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight()};
  }
  return std::nullopt;
}

// A window manager tells a window where it is again when it activates or
// raises it, for example at the click that opens a menu. JUCE takes every
// ConfigureNotify of a window with a title bar for a drag of that bar and
// closes the menu the click just opened: one that tells where the window is
// already (as the window manager said last, or as JUCE has it) is no drag.
bool repeatsThePlacement(const XEvent& event) {
  if (event.type != ConfigureNotify || !event.xconfigure.send_event ||
      event.xconfigure.window != watchedWindow.load())
    return false;
  const Placement told{event.xconfigure.x, event.xconfigure.y, event.xconfigure.width,
                       event.xconfigure.height};
  const bool repeats = toldPlacement == told || knownPlacement == told;
  toldPlacement = told;
  if (!repeats) knownPlacement.reset();
  return repeats;
}

bool windowExists(::Display* display, ::Window window) {
  XWindowAttributes attributes;
  juce::XWindowSystemUtilities::ScopedXLock lock;
  return XGetWindowAttributes(display, window, &attributes) != 0;
}

void eventQueued(void* queued) {
  auto& event = *static_cast<XEvent*>(queued);
  if (event.type == DestroyNotify) {
    if (event.xdestroywindow.window == watchedWindow.load())
      watchedWindowDestroyed = true;
    else
      otherWindowDestroyed = true;
  }
  // It goes to JUCE as a GravityNotify, whose fields are the leading ones of
  // a ConfigureNotify: JUCE reads where the window is all the same, which it
  // may have read before the window manager moved it, and closes nothing.
  if (repeatsThePlacement(event)) event.type = GravityNotify;
  wakeMessageLoop();
}

}  // namespace

XEventDelivery::XEventDelivery() {
  auto* windowing = juce::XWindowSystem::getInstance();
  ::Display* display = windowing != nullptr ? windowing->getDisplay() : nullptr;
  if (display == nullptr) return;
  jassert(wakeFd.load() < 0);  // one at a time
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) return;
  display_ = display;
  wakeFd = wakeFd_;
  juce::LinuxEventLoop::registerFdCallback(wakeFd_, [this](int) { deliverQueuedEvents(); });
  watchQueuedEvents(display, eventQueued);
  // Events read before the watch began go out on the first pass too.
  wakeMessageLoop();
}

XEventDelivery::~XEventDelivery() {
  if (display_ == nullptr) return;
  // JUCE closes the display when its windowing ends.
  auto* windowing = juce::XWindowSystem::getInstanceWithoutCreating();
  if (windowing != nullptr && windowing->getDisplay() == display_) unwatchQueuedEvents(display_);
  juce::LinuxEventLoop::unregisterFdCallback(wakeFd_);
  wakeFd = -1;
  wakePending = false;
  watchedWindow = 0;
  watchedWindowDestroyed = false;
  otherWindowDestroyed = false;
  ::close(wakeFd_);
}

void XEventDelivery::watchWindow(void* nativeWindow, std::function<void()> destroyed) {
  if (display_ == nullptr) return;
  destroyed_ = std::move(destroyed);
  watchedWindowDestroyed = false;
  const auto window = reinterpret_cast<::Window>(nativeWindow);
  {
    juce::XWindowSystemUtilities::ScopedXLock lock;
    toldPlacement.reset();
    knownPlacement = placementKnownToJuce(window);
    watchedWindow = window;
  }
  // The window may have gone before the watch began, its end read already.
  if (!windowExists(static_cast<::Display*>(display_), window)) {
    watchedWindowDestroyed = true;
    wakeMessageLoop();
  }
}

void XEventDelivery::deliverQueuedEvents() {
  // Cleared before the queue is looked at: an event queued from here on
  // wakes the loop again.
  wakePending = false;
  uint64_t wakes = 0;
  [[maybe_unused]] const auto read = ::read(wakeFd_, &wakes, sizeof wakes);
  auto* display = static_cast<::Display*>(display_);
  // JUCE's handler of the connection takes every event queued, and what the
  // socket holds, before it returns.
  if (XEventsQueued(display, QueuedAlready) > 0)
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(ConnectionNumber(display));
  if (watchedWindowDestroyed.exchange(false) && destroyed_) {
    // A copy: the call may watch another window.
    const auto destroyed = destroyed_;
    destroyed();
  }
  if (otherWindowDestroyed.exchange(false) && otherDestroyed_) tellOfOtherWindowsGone();
  juce::XWindowSystemUtilities::ScopedXLock lock;
  knownPlacement = placementKnownToJuce(watchedWindow.load());
}

void XEventDelivery::watchOtherWindows(std::function<void(juce::Component&)> destroyed) {
  otherDestroyed_ = std::move(destroyed);
}

void XEventDelivery::tellOfOtherWindowsGone() {
  // The program's own windows go with their peers: a peer whose window the
  // server no longer has lost it to another client.
  std::vector<juce::Component::SafePointer<juce::Component>> gone;
  for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i) {
    auto* peer = juce::ComponentPeer::getPeer(i);
    const auto window = reinterpret_cast<::Window>(peer->getNativeHandle());
    if (window != watchedWindow.load() && !windowExists(static_cast<::Display*>(display_), window))
      gone.emplace_back(&peer->getComponent());
  }
  // A copy: a call may change what is watched.
  const auto destroyed = otherDestroyed_;
  for (auto& component : gone)
    if (component != nullptr) destroyed(*component);
}

}  // namespace ui
