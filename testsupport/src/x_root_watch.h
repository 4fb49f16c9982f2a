#pragma once
// What the X server tells of the children of the root window (the top-level
// windows, a window manager's frames among them), seen from a connection of
// the test's own. Without Xlib's types, which clash with C++ headers.

#include <vector>

namespace testsupport {

struct RootEvent {
  enum class Kind { made, configured, mapped, unmapped, reparented, destroyed };
  Kind kind;
  unsigned long window = 0;
  // reparented: the new parent.
  unsigned long parent = 0;
  // made, configured: where the window is on the root window, and its size.
  int x = 0, y = 0, width = 0, height = 0;
  // made: a window the window manager leaves alone (a menu, a tooltip).
  bool overrideRedirect = false;
  // made: a window that shows nothing (one the framework keeps for its
  // messages); one gone before the watch read of it counts as one that shows.
  bool inputOnly = false;
};

// Watches the root window's children from its construction on.
class RootWatch {
 public:
  RootWatch();
  ~RootWatch();
  RootWatch(const RootWatch&) = delete;
  RootWatch& operator=(const RootWatch&) = delete;

  // What the server told so far, in order, once it has handled what every
  // client asked of it before.
  std::vector<RootEvent> events();
  unsigned long root() const { return root_; }
  // Whether the same client made the two windows (by the client's part of
  // their IDs).
  bool sameClient(unsigned long a, unsigned long b) const;

 private:
  void* display_ = nullptr;
  unsigned long root_ = 0;
  std::vector<RootEvent> events_;
};

}  // namespace testsupport
