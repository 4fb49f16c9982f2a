#include "testsupport/screen_size.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport {
namespace {

// As a program that starts reads them.
void readDisplaysAgain() {
  const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays()).refresh();
}

}  // namespace

ScreenSize::ScreenSize(int width, int height) {
  if (!screenSize(width_, height_)) return;
  set_ = setScreenSize(width, height);
  readDisplaysAgain();
}

ScreenSize::~ScreenSize() {
  setScreenSize(width_, height_);
  readDisplaysAgain();
}

}  // namespace testsupport
