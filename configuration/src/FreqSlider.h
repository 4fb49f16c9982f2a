#pragma once
// The frequency slider of an equaliser band: dragged and typed values snap
// to steps that grow with the frequency (1 Hz up to 200 Hz ... 100 Hz above
// 5 kHz).

#include <juce_gui_basics/juce_gui_basics.h>

class FreqSlider final : public juce::Slider {
 public:
  ~FreqSlider() override;
  double snapValue(double attemptedValue, DragMode dragMode) override;
};
