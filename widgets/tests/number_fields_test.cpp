// What each number field of both programs does with typed text: a number is
// snapped and clamped; text that is no number leaves the value as it was,
// and no listener hears of it.

#include <gtest/gtest.h>

#include <memory>

#include "testsupport/widgets.h"
#include "widgets/configuration_look_and_feel.h"
#include "widgets/label_value.h"
#include "widgets/number_text.h"
#include "widgets/slider_with_end_points.h"

namespace {

// Typed into a field that holds 2.0 of a range 1 to 10 in steps of 0.5
// (SliderWithEndPoints: its minimum shows "OFF").
struct TypedIntoSliderCase {
  const char* typed;
  double value;
};

const TypedIntoSliderCase commonCases[] = {
    {"abc", 2.0}, {"", 2.0},   {"  ", 2.0},  {"-", 2.0},    {"+", 2.0},    {".", 2.0},
    {"nan", 2.0}, {"dB", 2.0}, {"x5", 2.0},  {"4.5", 4.5},  {"+3", 3.0},   {"7.3", 7.5},
    {".5", 1.0},  {"-3", 1.0}, {"99", 10.0}, {"5 dB", 5.0}, {"6abc", 6.0}, {" 8", 8.0},
};

class ChangeCounter : public juce::Slider::Listener, public juce::Label::Listener {
 public:
  void sliderValueChanged(juce::Slider*) override { ++changes; }
  void labelTextChanged(juce::Label*) override { ++changes; }
  int changes = 0;
};

juce::Label& valueBoxOf(juce::Slider& slider) {
  for (auto* child : slider.getChildren())
    if (auto* box = dynamic_cast<juce::Label*>(child)) return *box;
  ADD_FAILURE() << "no value box";
  static juce::Label none;
  return none;
}

void typeIntoSlider(juce::Slider& slider, const TypedIntoSliderCase& c) {
  SCOPED_TRACE(c.typed);
  slider.setValue(2.0, juce::dontSendNotification);
  ChangeCounter counter;
  slider.addListener(&counter);
  widgettest::typeInto(valueBoxOf(slider), c.typed);
  EXPECT_DOUBLE_EQ(slider.getValue(), c.value);
  EXPECT_EQ(counter.changes, c.value != 2.0 ? 1 : 0);
  EXPECT_EQ(valueBoxOf(slider).getText(), slider.getTextFromValue(slider.getValue()));
  slider.removeListener(&counter);
}

}  // namespace

TEST(NumberText, TellsWhetherTextStartsWithANumber) {
  const struct {
    const char* text;
    bool number;
  } cases[] = {{"0", true},
               {"12 dB", true},
               {" -3", true},
               {"+ 4", true},
               {".5", true},
               {"-.5", true},
               {"1e3", true},
               {"", false},
               {"-", false},
               {"+-", false},
               {"--1", false},
               {".", false},
               {"abc", false},
               {"nan", false},
               {"inf", false},
               {"OFF", false},
               {"\xe2\x88\x92"
                "1",
                false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(startsWithNumber(juce::String::fromUTF8(c.text)), c.number);
  }
}

TEST(NumberFields, LabelValueKeepsItsValueWhenTheTextIsNoNumber) {
  for (const auto& c : commonCases) {
    SCOPED_TRACE(c.typed);
    LabelValue label;
    label.setEditable(true, true, false);
    label.setRange(1, 10, 0.5, 1, 1);
    label.setSuffix(" dB");
    label.setValue(2.0);
    ChangeCounter counter;
    label.addListener(&counter);
    widgettest::typeInto(label, c.typed);
    EXPECT_DOUBLE_EQ(label.getValue(), c.value);
    EXPECT_EQ(label.getText(), label.formatValue(c.value));
    EXPECT_EQ(counter.changes, c.value != 2.0 ? 1 : 0);
    label.removeListener(&counter);
  }
}

// The value boxes of both programs' look-and-feels.
TEST(NumberFields, SliderValueBoxesKeepTheValueWhenTheTextIsNoNumber) {
  KESTROVALookAndFeel calibrationLook;
  ConfigurationLookAndFeel configurationLook;
  for (juce::LookAndFeel* look : {static_cast<juce::LookAndFeel*>(&calibrationLook),
                                  static_cast<juce::LookAndFeel*>(&configurationLook)}) {
    juce::Slider slider(juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    slider.setLookAndFeel(look);
    slider.setRange(1, 10, 0.5);
    slider.setTextValueSuffix(" dB");
    for (const auto& c : commonCases) typeIntoSlider(slider, c);
    slider.setLookAndFeel(nullptr);
  }
}

TEST(NumberFields, SliderWithEndPointsKeepsTheValueButTakesItsEndWords) {
  KESTROVALookAndFeel look;
  SliderWithEndPoints slider;
  slider.setLookAndFeel(&look);
  slider.setRange(1, 10, 0.5);
  slider.setMinValueText("OFF");
  slider.setMaxValueText("FULL");
  for (const auto& c : commonCases) typeIntoSlider(slider, c);
  for (const TypedIntoSliderCase& c :
       {TypedIntoSliderCase{"off", 1.0}, TypedIntoSliderCase{" Full ", 10.0}, TypedIntoSliderCase{"OF", 2.0}})
    typeIntoSlider(slider, c);

  slider.setValue(4.0, juce::dontSendNotification);
  EXPECT_DOUBLE_EQ(slider.getValueFromText("abc"), 4.0);
  EXPECT_DOUBLE_EQ(slider.getValueFromText("-2"), -2.0);  // the slider clamps it
  slider.setLookAndFeel(nullptr);
}
