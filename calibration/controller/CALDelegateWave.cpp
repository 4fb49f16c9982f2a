#include "CALDelegate.h"

// Placeholders until WAVE input, road noise and rendering are built: nothing
// is loaded, so the playback times are those of an empty input.

bool CALDelegate::wavLoad(const juce::File&) { return false; }
void CALDelegate::wavSave() {}
void CALDelegate::setRoadNoiseChannel(int, float) {}
void CALDelegate::fadeOutPlayback() {}
void CALDelegate::fadeOutRoadNoise() {}

void CALDelegate::getPlaybackTimes(float* length, float* position, float* loopStart, float* loopEnd,
                                   float* remaining) {
  constexpr float emptyLengthS = 10.0f;
  if (length) *length = emptyLengthS;
  if (position) *position = 0.0f;
  if (loopStart) *loopStart = 0.0f;
  if (loopEnd) *loopEnd = emptyLengthS;
  if (remaining) *remaining = emptyLengthS;
}

void CALDelegate::setPlaybackRange(float, float, float) {}
