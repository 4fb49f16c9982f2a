#pragma once
// Pictures of components, for tests and for the programs' smoke runs.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui {

// Draws the component with its children into a PNG file; false on failure.
bool writeSnapshot(juce::Component& component, const juce::File& file);

// When the environment variable VOQ_SNAPSHOT names a PNG file, writes the
// window there once it is on screen and then quits the program (smoke tests
// start the real programs this way). Does nothing otherwise.
void snapshotAndQuitIfAsked(juce::Component& window);

}  // namespace ui
