#pragma once
// An editable number field: a juce::Label whose text always shows one number
// formatted from a range, a step, a scale, a number of decimals and a suffix
// (3.5 dB, 120 ms, 12.3 kHz). Typed text is snapped, clamped and re-formatted
// before the label's listeners hear of the edit. Typed text is read by
// readTypedNumber with the suffix as the unit, in the shown scale (12.3 in a
// kHz field is 12300 Hz); other text, or an infinity the range does not
// hold, is dropped (NumberEntryLabel), so the value stays and no listener
// hears of it, however the edit ends. The text is the only store of the
// value: getValue reads it each time.

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>
#include <optional>

#include "widgets/number_text.h"

class LabelValue : public NumberEntryLabel {
 public:
  // Forwards both to juce::Label. The owner sets font, justification,
  // colours and editability itself, then the number format.
  explicit LabelValue(const juce::String& componentName = {}, const juce::String& initialText = {});
  ~LabelValue() override;

  // Stores all five when any of the four doubles differs (otherwise nothing
  // happens, decimals included) and shows the current value in the new
  // format. scale only changes what is shown: the text shows value × scale.
  // Each format setter shows the value the text showed; a first text that
  // shows none in the old format (its unit before the suffix is set) is read
  // in the new one, so owners whose first text carries a unit set the suffix
  // first.
  void setRange(double minimum, double maximum, double step, double scale, int decimals);
  // Appended verbatim to every number (callers include the space: " dB").
  void setSuffix(const juce::String& text);
  // Shown instead of the number at or below the minimum (empty = not used).
  void setMinimumText(const juce::String& text);
  // Shown instead of the number at or above the maximum (empty = not used).
  void setMaximumText(const juce::String& text);

  // Snaps, clamps and shows the value; never notifies listeners.
  void setValue(double value);
  // The value the text shows, unscaled: its number, or the bound its end
  // text stands for; 0 for a text that shows none. Neither snaps nor clamps.
  double getValue() const;
  // Re-reads, snaps, clamps and re-formats the text; never notifies.
  void updateText();
  juce::String formatValue(double value) const;

  double getMinimum() const { return minimum_; }
  double getMaximum() const { return maximum_; }
  double getStep() const { return step_; }
  double getScale() const { return scale_; }
  int getDecimals() const { return decimals_; }
  const juce::String& getSuffix() const { return suffix_; }

 protected:
  bool takesTypedText(const juce::String& typed) override;
  void textWasEdited() override;

 private:
  std::optional<double> shownValue() const;
  template <typename Change>
  void changeFormat(Change change);
  double snapAndClamp(double value) const;
  void show(double value);

  juce::String suffix_;
  juce::String minimumText_;
  juce::String maximumText_;
  int decimals_ = 3;
  double minimum_ = -std::numeric_limits<double>::infinity();
  double maximum_ = std::numeric_limits<double>::infinity();
  double step_ = 0.0;  // counted from minimum_; 0 or less = no snapping
  double scale_ = 1.0;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LabelValue)
};
