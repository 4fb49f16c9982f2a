#include "testsupport/window_stacking.h"

#include <cstdint>

namespace testsupport {

bool stackedAboveThroughServer(unsigned long upper, unsigned long lower);

bool shownAbove(juce::Component& upper, juce::Component& lower) {
  auto* upperPeer = upper.getPeer();
  auto* lowerPeer = lower.getPeer();
  return upperPeer != nullptr && lowerPeer != nullptr &&
         stackedAboveThroughServer(reinterpret_cast<uintptr_t>(upperPeer->getNativeHandle()),
                                   reinterpret_cast<uintptr_t>(lowerPeer->getNativeHandle()));
}

}  // namespace testsupport
