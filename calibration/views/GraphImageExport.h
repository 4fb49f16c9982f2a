#pragma once
// The graph image of an analysis view: the plot drawn in its export
// appearance at four times its size, saved as PNG the safe way (a temporary
// file beside the target, renamed over it only when fully written).

#include <juce_gui_basics/juce_gui_basics.h>

class GraphDisplay;

// False when the file could not be written; an existing file then stays as
// it was.
bool writeGraphImage(GraphDisplay& graph, const juce::File& file);
