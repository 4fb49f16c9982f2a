#pragma once
// What the controller asks of the Tuning page's analysis views
// (CalibrateComponent).

class AnalysisPage {
 public:
  virtual ~AnalysisPage() = default;
  virtual void updateGUI() = 0;
  // The analysis-view tabs; the index is -1 while there are none.
  virtual int getAnalysisTabIndex() const = 0;
  virtual int getNumAnalysisTabs() const = 0;
  virtual void setAnalysisTabIndex(int index) = 0;
};
