#include "CalibrateComponent.h"

CalibrateComponent::CalibrateComponent(CALDelegate& controller) : delegate(controller) {
  delegate.registerComponent(this);
  delegate.addListener(this);
}

CalibrateComponent::~CalibrateComponent() { delegate.removeListener(this); }

void CalibrateComponent::delegateChanged(int) {}
void CalibrateComponent::updateGUI() {}
int CalibrateComponent::getAnalysisTabIndex() const { return -1; }
int CalibrateComponent::getNumAnalysisTabs() const { return 0; }
void CalibrateComponent::setAnalysisTabIndex(int) {}
