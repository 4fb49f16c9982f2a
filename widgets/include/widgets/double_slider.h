#pragma once
// A range chooser: one horizontal two-thumb slider with a typed number at
// each end (LabelValue), the left end for the lower value, the right end for
// the upper. Owners listen to `slider` and read its minimum and maximum
// values. The thumbs can be kept a minimum distance or ratio apart.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "widgets/label_value.h"

class DoubleSlider : public juce::Component, private juce::Label::Listener, private juce::Slider::Listener {
 public:
  // The range of one end label, as applied to it.
  struct LabelRange {
    double minimum = 0.0;
    double maximum = 1.0;
    double step = 0.0;
    double scale = 1.0;
  };

  // The two-thumb slider; its snapValue keeps a dragged thumb inside its end
  // label's range and pushes the other thumb by the thumb gap.
  class SnappingSlider : public juce::Slider {
   public:
    explicit SnappingSlider(DoubleSlider& owner);
    ~SnappingSlider() override;
    double snapValue(double attemptedValue, DragMode dragMode) override;

   private:
    DoubleSlider& owner_;
  };

  DoubleSlider();
  ~DoubleSlider() override;

  // Sets the slider's range and narrows both label ranges to it (a later,
  // wider range never widens them).
  void setRange(double minimum, double maximum);
  // The lower label's range (within the slider's range) and step; scale 1.
  void setMinLabelRange(double minimum, double maximum, double step);
  // The upper label's range (within the slider's range), step and scale.
  void setMaxLabelRange(double minimum, double maximum, double step, double scale);
  // Above 0: minimum distance upper − lower while dragging; below −1: minimum
  // ratio upper ÷ lower (−gap); from −1 to 0: no coupling.
  void setThumbGap(double gap) { thumbGap_ = gap; }

  // Decimals that show a step (already scaled) exactly: 0.25 gives 2, 1 gives
  // 0, 10 gives −1 (whole numbers); a step with more than 7 decimals gives 7.
  static int decimalsForStep(double step);

  void resized() override;

  const std::unique_ptr<SnappingSlider> slider;
  const std::unique_ptr<LabelValue> minLabel;
  const std::unique_ptr<LabelValue> maxLabel;

 private:
  void labelTextChanged(juce::Label* label) override;
  void sliderValueChanged(juce::Slider* changed) override;
  static void apply(const LabelRange& range, LabelValue& label);
  // Stores an end label's range, held within the slider's range, and applies it.
  void setLabelRange(LabelRange& range, LabelValue& label, double minimum, double maximum, double step,
                     double scale);

  LabelRange minLabelRange_;
  LabelRange maxLabelRange_;
  double thumbGap_ = -0.5;
  static constexpr int labelWidth = 64;
  static constexpr int labelHeight = 20;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DoubleSlider)
};
