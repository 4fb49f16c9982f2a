#pragma once
// The command manager of the running program, for widgets that fire
// commands: the application installs its own at start-up and removes it at
// shutdown; a test may install its own. Null while none is installed.

#include <juce_gui_basics/juce_gui_basics.h>

juce::ApplicationCommandManager* getCommandManager();
void installCommandManager(juce::ApplicationCommandManager* manager);
