#pragma once
// The Q slider of an equaliser band: dragged and typed values snap to 0.1
// up to Q 4, to 0.2 up to 10 and to 0.5 above.

#include <juce_gui_basics/juce_gui_basics.h>

class QFactorSlider final : public juce::Slider {
 public:
  ~QFactorSlider() override;
  double snapValue(double attemptedValue, DragMode dragMode) override;
};
