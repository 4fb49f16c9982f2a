#pragma once
// The WAV input's transport as the Testing and Demo pages show it: a
// three-value slider (loop start, position, loop end) in whole seconds and
// the elapsed / remaining, loop start and loop end times, set without
// notification.

#include <juce_gui_basics/juce_gui_basics.h>

#include "CALDelegate.h"

struct TransportLabels {
  juce::Label& elapsed;
  juce::Label& loopStart;
  juce::Label& loopEnd;
};

struct TransportTimes {
  float length, position, loopStart, loopEnd;  // seconds
};

// setRange also sets the slider's range and its two range thumbs.
TransportTimes showTransport(CALDelegate& delegate, juce::Slider& transport, const TransportLabels& labels,
                             bool setRange);

// What the transport slider says, as the controller's play range.
void applyTransport(CALDelegate& delegate, const juce::Slider& transport, float positionOffsetS = 0.0f);
