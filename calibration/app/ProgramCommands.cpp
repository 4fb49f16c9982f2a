/*
 * Keeps one global pointer to the command manager without owning it.
 */
#include "ProgramCommands.h"

namespace {
juce::ApplicationCommandManager* installedManager = nullptr;
}

juce::ApplicationCommandManager* getCommandManager() { return installedManager; }

void installCommandManager(juce::ApplicationCommandManager* manager) { installedManager = manager; }
