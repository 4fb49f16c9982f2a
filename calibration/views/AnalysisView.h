#pragma once
// One tab of the analysis views as the view container sees it: the view's
// component, its refresh (controls from the controller, then the plot) and
// its plot for the graph export.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "CALDelegate.h"

class GraphDisplay;

class AnalysisView : public AnalysisTabs {
 public:
  virtual ~AnalysisView() = default;
  virtual juce::Component& component() = 0;
  virtual void refresh() = 0;
  virtual GraphDisplay* graph() = 0;
};

// The view of a tab, built with the controller; null for `count`.
std::unique_ptr<AnalysisView> makeAnalysisView(AnalysisView::Tab tab, CALDelegate& delegate);
