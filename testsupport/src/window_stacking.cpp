/*
 * Maps components to their native windows and compares how these are stacked, with 0 standing for
 * no window. OtherProgramInFront owns one window from construction to destruction; both its checks
 * require the upper window to hold the focus too.
 */
#include "testsupport/window_stacking.h"

#include <cstdint>

namespace testsupport {

bool stackedAboveThroughServer(unsigned long upper, unsigned long lower);
bool holdsFocusThroughServer(unsigned long window);
unsigned long openWindowInFront();
void destroyWindowOfTheTests(unsigned long window);

namespace {

// A child component yields the window it sits in; one on no window yields 0.
unsigned long windowOf(juce::Component& component) {
  auto* peer = component.getPeer();
  return peer != nullptr ? reinterpret_cast<uintptr_t>(peer->getNativeHandle()) : 0;
}

}  // namespace

bool shownAbove(juce::Component& upper, juce::Component& lower) {
  const auto upperWindow = windowOf(upper), lowerWindow = windowOf(lower);
  return upperWindow != 0 && lowerWindow != 0 && stackedAboveThroughServer(upperWindow, lowerWindow);
}

OtherProgramInFront::OtherProgramInFront() : window_(openWindowInFront()) {}

OtherProgramInFront::~OtherProgramInFront() { destroyWindowOfTheTests(window_); }

bool OtherProgramInFront::inFrontOf(juce::Component& component) const {
  const auto window = windowOf(component);
  return window_ != 0 && window != 0 && stackedAboveThroughServer(window_, window) &&
         holdsFocusThroughServer(window_);
}

// Not the negation of inFrontOf(): both are false when a window is missing or the upper one lacks
// the focus.
bool OtherProgramInFront::behind(juce::Component& component) const {
  const auto window = windowOf(component);
  return window_ != 0 && window != 0 && stackedAboveThroughServer(window, window_) &&
         holdsFocusThroughServer(window);
}

}  // namespace testsupport
