#include "CALDelegate.h"

// Placeholders until opening and saving projects are built: nothing is
// opened, and saving ends as a cancelled chooser does.

bool CALDelegate::openMeasurementPrompt() { return false; }
bool CALDelegate::openMeasurementProject(const juce::File&) { return false; }
bool CALDelegate::saveMeasurement() { return false; }
