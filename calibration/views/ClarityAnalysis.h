#pragma once
// The clarity analysis of the live project for the Clarity view: the band's
// measured decay and its curves, and on the fit request the band's reverb
// gain and RT60 fitted to it (the controller's analyseClarity, which also
// applies the fit).

#include "CALDelegate.h"
#include "clarity_analysis.h"

class ClarityAnalysis {
 public:
  explicit ClarityAnalysis(CALDelegate& delegate) : delegate(delegate) {}

  // Runs the analysis while a measurement is loaded and the clarity view is
  // flagged as changed, and clears the flag; false when it did not run.
  bool update();
  const ClarityCurves& curves() const { return result; }

 private:
  CALDelegate& delegate;
  ClarityWork work;
  ClarityCurves result;
};
