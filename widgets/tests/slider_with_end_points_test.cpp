/*
 * Checks a slider that can show a word in place of the number at either end of its range and takes
 * the same word as typed input. The two directions are tested apart, through getTextFromValue and
 * getValueFromText, and together by typing into the value box. The fixture has OFF at the minimum
 * of a range from -10.5 to 0; tests add a maximum word where they need one.
 */
#include "widgets/slider_with_end_points.h"

#include <gtest/gtest.h>

#include "testsupport/widgets.h"

namespace {

// Reads the box itself, so a text the slider would give but has not yet put on show is noticed.
juce::String shownText(juce::Slider& slider) {
  // The value box is the slider's only Label child.
  for (auto* child : slider.getChildren())
    if (auto* box = dynamic_cast<juce::Label*>(child)) return box->getText();
  return "(no value box)";
}

struct SliderWithEndPointsTest : ::testing::Test {
  SliderWithEndPointsTest() {
    slider.setRange(-10.5, 0, 0.5);
    slider.setMinValueText("OFF");
  }
  SliderWithEndPoints slider;
};

TEST_F(SliderWithEndPointsTest, EndTextsShowAtTheEndsOfTheRange) {
  // A value past an end counts as that end, so -11 gives OFF too, while -10, one step inside,
  // stays a number. 0 has no word yet.
  const struct {
    double value;
    const char* text;
  } cases[] = {{-10.5, "OFF"}, {-11, "OFF"}, {-10, "-10.0"}, {0, "0.0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(slider.getTextFromValue(c.value), c.text);
  }
  slider.setMaxValueText("MAX");
  EXPECT_EQ(slider.getTextFromValue(0), "MAX");
  EXPECT_EQ(slider.getTextFromValue(0.5), "MAX");
}

TEST_F(SliderWithEndPointsTest, TypedEndTextsSelectTheEndsInAnyCase) {
  slider.setMaxValueText("FULL");
  slider.setTextValueSuffix(" dB");
  const struct {
    const char* typed;
    double value;
  } cases[] = {{"off", -10.5}, {"Off", -10.5}, {"OFF", -10.5}, {"full", 0}, {"-3.5", -3.5}, {"-2 dB", -2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_DOUBLE_EQ(slider.getValueFromText(c.typed), c.value);
  }
}

TEST_F(SliderWithEndPointsTest, TypingIntoTheValueBoxMovesTheSlider) {
  slider.setValue(-5);
  juce::Label* box = nullptr;
  for (auto* child : slider.getChildren())
    if (auto* label = dynamic_cast<juce::Label*>(child)) box = label;
  ASSERT_NE(box, nullptr);
  widgettest::typeInto(*box, "Off");
  EXPECT_EQ(slider.getValue(), -10.5);
  EXPECT_EQ(shownText(slider), "OFF");
  widgettest::typeInto(*box, "-10.5");  // a number at the end shows the end text too
  EXPECT_EQ(shownText(slider), "OFF");
}

TEST_F(SliderWithEndPointsTest, SettingOrClearingATextShowsAtOnce) {
  slider.setValue(-10.5);
  EXPECT_EQ(shownText(slider), "OFF");
  // The value does not move here, so the box has to be refreshed by the change of word alone.
  slider.setMinValueText(std::nullopt);
  EXPECT_EQ(shownText(slider), "-10.5");
  slider.setValue(0);
  slider.setMaxValueText("ON");
  EXPECT_EQ(shownText(slider), "ON");
}

TEST(SliderWithEndPoints, AnEmptyRangeShowsTheMinimumText) {
  SliderWithEndPoints slider;
  // Minimum and maximum coincide, so 2 is both ends at once.
  slider.setRange(2, 2, 0);
  slider.setMinValueText("LOW");
  slider.setMaxValueText("LOW");
  EXPECT_EQ(slider.getTextFromValue(2), "LOW");
  EXPECT_EQ(slider.getValueFromText("low"), 2);
}

TEST(SliderWithEndPoints, EachProgramPlacesTheValueBoxItsOwnWay) {
  // The constructor without a name puts the box on the right, the one with a name on the left.
  SliderWithEndPoints configuration;
  SliderWithEndPoints calibration("gain slider");
  EXPECT_EQ(configuration.getTextBoxPosition(), juce::Slider::TextBoxRight);
  EXPECT_EQ(configuration.getName(), "");
  EXPECT_EQ(calibration.getTextBoxPosition(), juce::Slider::TextBoxLeft);
  EXPECT_EQ(calibration.getName(), "gain slider");
  EXPECT_EQ(calibration.getSliderStyle(), juce::Slider::LinearHorizontal);
}

}  // namespace
