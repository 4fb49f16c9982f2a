#include "MainComponent.h"

MainComponent::MainComponent(CALDelegate& controller)
    : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtTop), delegate(controller) {
  delegate.registerComponent(this);
  delegate.addListener(this);
}

MainComponent::~MainComponent() { delegate.removeListener(this); }

void MainComponent::delegateChanged(int) {}
