#include "CALDelegate.h"

juce::ApplicationCommandTarget* CALDelegate::getNextCommandTarget() { return nullptr; }

// Placeholders until the commands are built: none is offered or performed.

void CALDelegate::getAllCommands(juce::Array<juce::CommandID>&) {}
void CALDelegate::getCommandInfo(juce::CommandID, juce::ApplicationCommandInfo&) {}
bool CALDelegate::perform(const InvocationInfo&) { return false; }
void CALDelegate::showAboutBox() {}
