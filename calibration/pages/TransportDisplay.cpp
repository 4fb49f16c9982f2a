/*
 * Carries playback times between the controller and the slider. showTransport rounds them to whole
 * seconds for display but returns them unrounded; applyTransport sends the three thumbs back and
 * adds the offset to the position only.
 */
#include "TransportDisplay.h"

#include <cmath>

namespace {

// Halves go away from zero: 2.5 gives 3.
int roundHalfAway(float x) { return static_cast<int>(std::lround(x)); }

juce::String minutesSeconds(int s) { return juce::String::formatted("%d:%02d", s / 60, s % 60); }

}  // namespace

TransportTimes showTransport(CALDelegate& delegate, juce::Slider& transport, const TransportLabels& labels,
                             bool setRange) {
  TransportTimes t{};
  delegate.getPlaybackTimes(&t.length, &t.position, &t.loopStart, &t.loopEnd, nullptr);
  const int p = roundHalfAway(t.position), a = roundHalfAway(t.loopStart), e = roundHalfAway(t.loopEnd);
  if (setRange) {
    transport.setRange(0, roundHalfAway(t.length), 1);
    // Both thumbs at once: one at a time, each is held by the thumbs it had.
    transport.setMinAndMaxValues(a, e, juce::dontSendNotification);
  }
  // Set after the range thumbs, because a three-value slider holds its value between them.
  transport.setValue(p, juce::dontSendNotification);
  // Elapsed time counts from the loop start: with a loop from 10 to 200 and position 75 it shows
  // 1:05 and -2:05.
  labels.elapsed.setText(juce::String::formatted("%d:%02d   /   -%d:%02d", (p - a) / 60, (p - a) % 60,
                                                 (e - p) / 60, (e - p) % 60),
                         juce::dontSendNotification);
  labels.loopStart.setText(minutesSeconds(a), juce::dontSendNotification);
  labels.loopEnd.setText(minutesSeconds(e), juce::dontSendNotification);
  return t;
}

void applyTransport(CALDelegate& delegate, const juce::Slider& transport, float positionOffsetS) {
  delegate.setPlaybackRange(static_cast<float>(transport.getValue()) + positionOffsetS,
                            static_cast<float>(transport.getMinValue()),
                            static_cast<float>(transport.getMaxValue()));
}
