#pragma once
// The X screen of another size for the scope's life, as a user's screen of
// that size: its output shows a mode of that size, the work area a window
// manager (when one runs) gives the windows follows it, and the framework
// reads its displays again, as a program started on that screen reads them.
// The screen can be as large as the one scripts/with-display starts
// (1920 x 1080) at most. Make it after a WindowManagerScope, so that it goes
// first.

namespace testsupport {

// Sets the screen's size through the X server (RandR) and waits for a
// window manager's work area to follow; false when the server refuses it.
// Without a window manager, a work area one left behind is removed.
bool setScreenSize(int width, int height);
// The screen's size now.
bool screenSize(int& width, int& height);

class ScreenSize {
 public:
  ScreenSize(int width, int height);
  // The size the screen had before.
  ~ScreenSize();
  ScreenSize(const ScreenSize&) = delete;
  ScreenSize& operator=(const ScreenSize&) = delete;

  // The screen has the size asked for.
  bool isSet() const { return set_; }

 private:
  int width_ = 0, height_ = 0;
  bool set_ = false;
};

}  // namespace testsupport
