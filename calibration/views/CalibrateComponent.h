#pragma once
// The Tuning page's analysis controls and the six analysis views as tabs.
// Least form until the page is built.

#include <juce_gui_basics/juce_gui_basics.h>

#include "CALDelegate.h"

class CalibrateComponent final : public juce::Component, public CALDelegate::Listener {
 public:
  explicit CalibrateComponent(CALDelegate& delegate);
  ~CalibrateComponent() override;

  void delegateChanged(int changeType) override;
  // Refreshes the controls and the current view from the controller.
  void updateGUI();

  // The analysis-view tabs; the index is -1 while there are none.
  int getAnalysisTabIndex() const;
  int getNumAnalysisTabs() const;
  void setAnalysisTabIndex(int index);

 private:
  CALDelegate& delegate;
};
