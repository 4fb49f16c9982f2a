/*
 * Joins a two-thumb slider to two editable number labels, one for each end. A drag runs through
 * snapValue, which holds the thumb inside its label's range and pushes the other thumb to keep the
 * gap; the slider's change callback then writes both values into the labels. Typed text travels
 * the other way, from a label to its thumb. Label ranges are cut to the slider's limits at the
 * time of the call, so the slider's range has to be set before theirs.
 */
#include "widgets/double_slider.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

DoubleSlider::SnappingSlider::SnappingSlider(DoubleSlider& owner)
    : juce::Slider(juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox), owner_(owner) {}

DoubleSlider::SnappingSlider::~SnappingSlider() = default;

double DoubleSlider::SnappingSlider::snapValue(double attemptedValue, DragMode dragMode) {
  if (dragMode == notDragging) return attemptedValue;
  // A positive gap is a distance between the thumbs and a gap below -1 is a ratio; from -1 to 0
  // neither thumb pushes the other.
  const double gap = owner_.thumbGap_;
  switch (getThumbBeingDragged()) {
    case 1: {
      const auto& range = owner_.minLabelRange_;
      const double value = std::fmin(std::fmax(attemptedValue, range.minimum), range.maximum);
      const double upper = getMaxValue();
      // With a gap of 5 and the upper thumb at 20, a drag to 18 moves it to 23. With a gap of -2
      // and the upper thumb at 100, a drag to 60 moves it to 120.
      if (gap > 0.0 && value > upper - gap)
        setMaxValue(value + gap, juce::dontSendNotification, false);
      else if (gap < -1.0 && value > upper / -gap)
        setMaxValue(value * -gap, juce::dontSendNotification, false);
      return value;
    }
    case 2: {
      const auto& range = owner_.maxLabelRange_;
      const double value = std::fmin(std::fmax(attemptedValue, range.minimum), range.maximum);
      const double lower = getMinValue();
      if (gap > 0.0 && lower + gap > value)
        setMinValue(value - gap, juce::dontSendNotification, false);
      else if (gap < -1.0 && lower * -gap > value)
        setMinValue(value / -gap, juce::dontSendNotification, false);
      return value;
    }
    default:
      return attemptedValue;
  }
}

DoubleSlider::DoubleSlider()
    : slider(std::make_unique<SnappingSlider>(*this)),
      minLabel(std::make_unique<LabelValue>()),
      maxLabel(std::make_unique<LabelValue>()) {
  addAndMakeVisible(*slider);
  addAndMakeVisible(*minLabel);
  addAndMakeVisible(*maxLabel);
  slider->addListener(this);
  for (auto* label : {minLabel.get(), maxLabel.get()}) {
    label->setJustificationType(juce::Justification::centred);
    label->setEditable(true, false, false);
    label->addListener(this);
    label->setSize(labelWidth, labelHeight);
  }
}

DoubleSlider::~DoubleSlider() = default;

int DoubleSlider::decimalsForStep(double step) {
  constexpr int mostDecimals = 7;
  // 64 bits, so steps up to about 9e11 still count their zeros.
  auto digits = std::llabs(std::llround(step * 1e7));
  // Zero would never leave the loop below, because it stays divisible by ten.
  if (digits == 0) return mostDecimals;
  int decimals = mostDecimals;
  // A step of 0.25 is 2500000 here, loses five zeros and gives 2 decimals; a step of 10 gives -1,
  // so the result can be negative.
  while (digits % 10 == 0) {
    digits /= 10;
    --decimals;
  }
  return decimals;
}

void DoubleSlider::apply(const LabelRange& range, LabelValue& label) {
  label.setRange(range.minimum, range.maximum, range.step, range.scale,
                 decimalsForStep(range.step * range.scale));
}

// Label ranges only shrink here: a wider range later does not bring back limits cut earlier.
void DoubleSlider::setRange(double minimum, double maximum) {
  for (auto* range : {&minLabelRange_, &maxLabelRange_}) {
    range->minimum = std::fmax(range->minimum, minimum);
    range->maximum = std::fmin(range->maximum, maximum);
  }
  apply(minLabelRange_, *minLabel);
  apply(maxLabelRange_, *maxLabel);
  slider->setRange(minimum, maximum, 0.0);
}

void DoubleSlider::setMinLabelRange(double minimum, double maximum, double step) {
  setLabelRange(minLabelRange_, *minLabel, minimum, maximum, step, 1.0);
}

void DoubleSlider::setMaxLabelRange(double minimum, double maximum, double step, double scale) {
  setLabelRange(maxLabelRange_, *maxLabel, minimum, maximum, step, scale);
}

void DoubleSlider::setLabelRange(LabelRange& range, LabelValue& label, double minimum, double maximum,
                                 double step, double scale) {
  range.minimum = std::fmax(minimum, slider->getMinimum());
  range.maximum = std::fmin(maximum, slider->getMaximum());
  // The step may not exceed the width of the range: 0 to 50 with a step of 60 gets a step of 50.
  range.step = std::fmin(step, range.maximum - range.minimum);
  range.scale = scale;
  apply(range, label);
}

void DoubleSlider::resized() {
  const int w = getWidth();
  const int h = getHeight();
  // At least 30 pixels stay for the slider while the labels shrink; below that width the labels
  // vanish and the slider takes everything.
  const int lw = juce::jmax(0, juce::jmin((w - 30) / 2, labelWidth));
  const int lh = juce::jmax(0, juce::jmin(h, labelHeight));
  const int y = (h - lh) / 2;
  minLabel->setBounds(0, y, lw, lh);
  slider->setBounds(lw, 0, w - 2 * lw, h);
  maxLabel->setBounds(w - lw, y, lw, lh);
}

// The label has already snapped and clamped the typed value; the thumb gap
// is for drags only.
void DoubleSlider::labelTextChanged(juce::Label* label) {
  // The last argument lets a typed value push the other thumb along instead of stopping at it.
  if (label == minLabel.get())
    slider->setMinValue(minLabel->getValue(), juce::sendNotificationAsync, true);
  else if (label == maxLabel.get())
    slider->setMaxValue(maxLabel->getValue(), juce::sendNotificationAsync, true);
}

void DoubleSlider::sliderValueChanged(juce::Slider*) {
  minLabel->setValue(slider->getMinValue());
  maxLabel->setValue(slider->getMaxValue());
}
