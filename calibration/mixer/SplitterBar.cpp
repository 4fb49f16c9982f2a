#include "SplitterBar.h"

SplitterBar::SplitterBar() : juce::Button("Splitter Bar") { setClickingTogglesState(true); }

void SplitterBar::paintButton(juce::Graphics&, bool, bool) {}
