/*
 * Holds the controller by reference, so the controller must outlive each panel.
 */
#include "ProcessingPanel.h"

ProcessingPanel::ProcessingPanel(CALDelegate& delegate) : delegate_(delegate) {}

void ProcessingPanel::paint(juce::Graphics& g) { g.fillAll(juce::Colour(0xff333333)); }

void ProcessingPanel::resized() {}
