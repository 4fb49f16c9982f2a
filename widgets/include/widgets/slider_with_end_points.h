#pragma once
// A juce::Slider whose two end positions can show a word instead of a
// number: a value at or below the minimum reads, say, "OFF", one at or above
// the maximum another word. Typing such a word into the value box (in any
// case) moves the slider to that end; other text is read by
// typedSliderValue, so text that is no number reads as the current value.
// Range, step, suffix and notifications stay the slider's own.

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

class SliderWithEndPoints : public juce::Slider {
 public:
  // Linear horizontal with the value box right of the track, no name.
  SliderWithEndPoints();
  // Linear horizontal with the name, value box left of the track.
  explicit SliderWithEndPoints(const juce::String& componentName);
  ~SliderWithEndPoints() override;

  // Set or clear (nullopt) an end's word; the value box shows it at once.
  void setMinValueText(std::optional<juce::String> text);
  void setMaxValueText(std::optional<juce::String> text);

  double getValueFromText(const juce::String& text) override;
  juce::String getTextFromValue(double value) override;

 private:
  std::optional<juce::String> minValueText_;
  std::optional<juce::String> maxValueText_;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SliderWithEndPoints)
};
