#include "CALDelegate.h"

// Placeholders until the controller object is built: construction reads no
// preferences and registering, listening and notifying change nothing.

CALDelegate::CALDelegate() = default;
CALDelegate::~CALDelegate() = default;

void CALDelegate::registerComponent(juce::Component*) {}
void CALDelegate::addListener(Listener*) {}
void CALDelegate::removeListener(Listener*) {}
void CALDelegate::notifyListeners(int) {}
