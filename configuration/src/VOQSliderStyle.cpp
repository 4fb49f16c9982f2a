/*
 * Shared helpers that configure and fill the tabs' sliders. setUp belongs before load, since its
 * range and step decide which values a slider can hold.
 */
#include "VOQSliderStyle.h"

namespace voq_slider_style {

void setUp(juce::Slider& slider, double minimum, double maximum, double step, const juce::String& suffix) {
  slider.setSliderStyle(juce::Slider::LinearHorizontal);
  slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 60, 20);
  slider.setRange(minimum, maximum, step);
  slider.setTextValueSuffix(suffix);
}

void useVelocityMode(juce::Slider& slider) {
  slider.setVelocityModeParameters(0.3, 1, 0.05, true, juce::ModifierKeys::ctrlAltCommandModifiers);
}

void load(juce::Slider& slider, double value) {
  slider.setValue(value, juce::dontSendNotification);
  // Uses the slider's own value: in a 0.25 to 1.0 range with step 0.25, loading 0.3 returns to
  // 0.25.
  slider.setDoubleClickReturnValue(true, slider.getValue());
}

}  // namespace voq_slider_style
