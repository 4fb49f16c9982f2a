/*
 * Checks how a numeric label turns values into text and text back into values. setValue clamps,
 * snaps and formats; getValue reads the number from the text on show, so a rounded text gives a
 * rounded value. Typed text goes through the same steps before a listener hears of it, or is
 * refused without a call. The tables hold one label setup for each row, and each row gets a new
 * label, so no state passes between them. RecordingListener records what a listener sees at the
 * moment of the call.
 */
#include "widgets/label_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "testsupport/widgets.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// minimum, maximum and step are in the unit of the value; scale multiplies it for showing only.
// With 0.001 a value of 12300 shows as 12.3, and a typed 2 means 2000.
struct Format {
  double minimum, maximum, step, scale;
  int decimals;
  const char* suffix;
  const char* minimumText;
  const char* maximumText;
};

void configure(LabelValue& label, const Format& f) {
  label.setRange(f.minimum, f.maximum, f.step, f.scale, f.decimals);
  label.setSuffix(f.suffix);
  label.setMinimumText(f.minimumText);
  label.setMaximumText(f.maximumText);
}

const Format decibels{-20, 20, 0.5, 1, 1, " dB", "", ""};

// Steps count from the minimum, not from 0: with -20 and a step of 0.3, the value 0 is 66.7 steps
// up, snaps to 67 and shows 0.1. Snapping takes halves up, so -2.5 becomes -2. Without a step only
// the formatting rounds, with halves to even, so 2.5 shows as 2.
struct ShownCase {
  const char* label;
  Format format;
  double value;
  const char* shown;
};

// Expected texts worked out by hand from the snapping and format rules.
const ShownCase shownCases[] = {
    {"snaps to the half step", decibels, 3.26, "3.5 dB"},
    {"snaps from the minimum", {-20, 20, 0.3, 1, 1, "", "", ""}, 0.0, "0.1"},
    {"clamps above the range", decibels, 25, "20.0 dB"},
    {"clamps below the range", decibels, -31, "-20.0 dB"},
    {"halves snap up", {-10, 10, 1, 1, 0, "", "", ""}, 2.5, "3"},
    {"negative halves snap up", {-10, 10, 1, 1, 0, "", "", ""}, -2.5, "-2"},
    {"minimum text at the minimum", {0, 400, 1, 1, 0, "", "?", ""}, 0, "?"},
    {"minimum text not above it", {0, 400, 1, 1, 0, "", "?", ""}, 12.4, "12"},
    {"maximum text at the maximum", {0, 10, 0, 1, 1, " s", "", "max"}, 11, "max"},
    {"scale shows Hz as kHz", {20, 24000, 100, 0.001, 1, " kHz", "", ""}, 12345, "12.3 kHz"},
    {"no step keeps the value", {-inf, inf, 0, 1, 3, "", "", ""}, 1.23456, "1.235"},
    {"decimals are padded", {-1e12, 1e12, 0, 1, 2, "", "", ""}, 1.5, "1.50"},
    {"whole numbers round half to even", {-1e12, 1e12, 0, 1, 0, "", "", ""}, 2.5, "2"},
    {"whole numbers round half to even up", {-1e12, 1e12, 0, 1, 0, "", "", ""}, 3.5, "4"},
    {"whole numbers ignore a fine step", {0, 10, 0.1, 1, -1, "", "", ""}, 2.56, "3"},
    {"minimum at or above maximum shows minimum", {5, 1, 0, 1, 3, "", "", ""}, 3, "5.000"},
    {"a NaN bound is no bound", {std::nan(""), 10, 0, 1, 1, "", "", ""}, -100, "-100.0"},
    {"whole numbers beyond 32 bits", {-1e12, 1e12, 0, 1, 0, "", "", ""}, 1e10, "10000000000"},
};

TEST(LabelValue, ShowsSnappedClampedFormattedValues) {
  for (const auto& c : shownCases) {
    SCOPED_TRACE(c.label);
    // A new label for each row, since setRange ignores changes to the decimals alone.
    LabelValue label;
    configure(label, c.format);
    label.setValue(c.value);
    EXPECT_EQ(label.getText(), c.shown);
  }
}

struct ReadCase {
  const char* text;
  double scale;
  double value;
};

TEST(LabelValue, GetValueReadsTheShownNumberWithItsSuffix) {
  const ReadCase cases[] = {
      {"3.5 dB", 1, 3.5},
      {"+ 3.5 dB", 1, 3.5},
      {"  \t7 dB", 1, 7},
      {"7dB", 1, 7},
      {"-3", 1, -3},
      {"1,5", 1, 1.5},
      {"1e3", 1, 1000},
      {"12.3 dB", 0.001, 12300},
      // No number of this field: 0.
      {"12.5abc", 1, 0},
      {"12.5 Hz", 1, 0},
      {"abc", 1, 0},
      {"", 1, 0},
      {"?", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    LabelValue label("value", c.text);
    // Without bounds or a step, nothing but the reading of the text decides the value. Reading
    // divides by the scale: 12.3 with 0.001 gives 12300.
    label.setRange(-inf, inf, 0, c.scale, 3);
    label.setSuffix(" dB");
    // Set again as the last step, because setRange and setSuffix can rewrite the text that the
    // constructor put in.
    label.setText(c.text, juce::dontSendNotification);
    EXPECT_DOUBLE_EQ(label.getValue(), c.value);
  }
}

// Reads text and value inside the call, which shows that the label was already normalised when the
// listener heard. The cast requires that it is added only to a LabelValue.
class RecordingListener : public juce::Label::Listener {
 public:
  void labelTextChanged(juce::Label* label) override {
    texts.add(label->getText());
    values.push_back(static_cast<LabelValue*>(label)->getValue());
  }
  juce::StringArray texts;
  std::vector<double> values;
};

struct TypedCase {
  const char* label;
  Format format;
  const char* typed;
  const char* shown;
  // What getValue reads from the shown text. A typed 2.04 kHz is 2040, snaps from 20 in steps of
  // 100 to 2020 and shows as 2.0 kHz, which reads as 2000.
  double value;
};

TEST(LabelValue, TypedTextIsNormalisedBeforeListenersHear) {
  const TypedCase cases[] = {
      {"snapped to the step", decibels, "7.3", "7.5 dB", 7.5},
      {"clamped to the range", decibels, "99 dB", "20.0 dB", 20},
      {"a leading plus", decibels, "+2", "2.0 dB", 2},
      {"an exponent is read", {0, 2000, 1, 1, 0, " ms", "", ""}, "1e3", "1000 ms", 1000},
      {"an infinity is held to the range", decibels, "-1e999", "-20.0 dB", -20},
      {"a decimal comma", decibels, "-2,5 db", "-2.5 dB", -2.5},
      {"typed in the shown unit", {20, 24000, 100, 0.001, 1, " kHz", "", ""}, "2.04", "2.0 kHz", 2000},
      {"with the shown unit", {20, 24000, 100, 0.001, 1, " kHz", "", ""}, "2.04 kHz", "2.0 kHz", 2000},
      {"the minimum text", {0, 400, 1, 1, 0, "", "?", ""}, "-5", "?", 0},
      {"the minimum text reads as the minimum", {-10, 10, 1, 1, 0, "", "OFF", ""}, "-1e999", "OFF", -10},
      {"the maximum text reads as the maximum", {-10, 10, 1, 1, 0, "", "", "MAX"}, "12", "MAX", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    LabelValue label;
    label.setEditable(true, true, false);
    configure(label, c.format);
    // Starts from a text that differs from every expected one, because a label reports an edit
    // only when its text changes.
    label.setValue(1.0);
    RecordingListener listener;
    label.addListener(&listener);
    widgettest::typeInto(label, c.typed);
    // ASSERT rather than EXPECT: the lines below read the first entry, which has to exist.
    ASSERT_EQ(listener.texts.size(), 1);
    EXPECT_EQ(listener.texts[0], c.shown);
    EXPECT_DOUBLE_EQ(listener.values[0], c.value);
    label.removeListener(&listener);
  }
}

// In a 20 Hz to 20 kHz field a comma before exactly three digits, after a
// whole part other than 0, may separate thousands or decimals (12,500):
// refused, the field keeps its value and no listener hears. Other commas
// are decimal commas.
TEST(LabelValue, ACommaThatMaySeparateThousandsIsRefused) {
  // Neither format has a step, so an accepted number is not moved to a grid and the decimals show
  // what was read.
  const Format hertz{20, 20000, 0, 1, 2, " Hz", "", ""};
  const Format kilohertz{20, 20000, 0, 0.001, 3, " kHz", "", ""};
  const struct {
    const char* label;
    Format format;
    const char* typed;
    const char* shown;  // null: refused
    double value;
  } cases[] = {
      {"thousands or decimals", hertz, "12,500", nullptr, 1000},
      {"with the unit", hertz, "1,000 Hz", nullptr, 1000},
      {"in the shown unit", kilohertz, "2,500", nullptr, 1000},
      {"two decimals", hertz, "100,25", "100.25 Hz", 100.25},
      {"four decimals", hertz, "100,2500", "100.25 Hz", 100.25},
      {"after a whole part of 0", kilohertz, "0,125", "0.125 kHz", 125},
      {"one decimal with the unit", kilohertz, "1,5 kHz", "1.500 kHz", 1500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    LabelValue label;
    label.setEditable(true, true, false);
    configure(label, c.format);
    // 1000 shows as 1000.00 Hz or 1.000 kHz and is the value that a refused text has to leave in
    // place.
    label.setValue(1000);
    const juce::String before = label.getText();
    RecordingListener listener;
    label.addListener(&listener);
    widgettest::typeInto(label, c.typed);
    if (c.shown) {
      ASSERT_EQ(listener.texts.size(), 1);
      EXPECT_EQ(listener.texts[0], c.shown);
    } else {
      EXPECT_TRUE(listener.texts.isEmpty());
      // The editor has closed with the old text back in the label, so the value read below is
      // still 1000.
      EXPECT_EQ(label.getText(), before);
    }
    EXPECT_DOUBLE_EQ(label.getValue(), c.value);
    label.removeListener(&listener);
  }
}

TEST(LabelValue, ProgramSettersNeverNotify) {
  LabelValue label;
  label.setEditable(true, true, false);
  RecordingListener listener;
  label.addListener(&listener);
  configure(label, decibels);
  label.setValue(3.0);
  // 3.1 is 46.2 steps of 0.5 above -20 and snaps back to 3.0.
  label.setValue(3.1);  // the same text: left alone
  label.updateText();
  label.setSuffix(" dBu");
  // Lets the message loop run, so that a notification sent asynchronously would be caught as well.
  widgettest::pump();
  EXPECT_TRUE(listener.texts.isEmpty());
  EXPECT_EQ(label.getText(), "3.0 dBu");
  label.removeListener(&listener);
}

TEST(LabelValue, SetRangeReformatsOnlyWhenTheRangeChanges) {
  LabelValue label;
  configure(label, decibels);
  label.setValue(3.0);
  label.setRange(-20, 20, 0.5, 1, 3);  // only the decimals differ: ignored
  EXPECT_EQ(label.getText(), "3.0 dB");
  EXPECT_EQ(label.getDecimals(), 1);

  // The new maximum makes this a change of range, so the decimals are taken over too: 3.0 is
  // clamped to 2 and shown with two of them.
  label.setRange(-20, 2, 0.5, 1, 2);  // narrower: clamped and re-formatted
  EXPECT_EQ(label.getText(), "2.00 dB");
}

TEST(LabelValue, NewScaleShowsTheSameValue) {
  LabelValue label;
  label.setRange(20, 24000, 10, 1, 0);
  label.setSuffix(" Hz");
  label.setValue(12000);
  // The value has to be read with the old scale before the new one applies: 12000 stays 12000 and
  // shows as 12.00. Reading the old text with 0.001 would make it 12000000.
  label.setRange(20, 24000, 10, 0.001, 2);
  label.setSuffix(" kHz");
  EXPECT_EQ(label.getText(), "12.00 kHz");
  EXPECT_DOUBLE_EQ(label.getValue(), 12000);
}

// Without a bound on its side an infinity cannot be held, nor shown.
TEST(LabelValue, AnInfinityBeyondNoBoundIsRefused) {
  LabelValue label;
  label.setEditable(true, true, false);
  // Bounded below only, so the two infinities typed here take different paths.
  label.setRange(0, inf, 0, 1, 1);
  label.setValue(3);
  RecordingListener listener;
  label.addListener(&listener);
  widgettest::typeInto(label, "1e999");
  EXPECT_TRUE(listener.texts.isEmpty());
  EXPECT_EQ(label.getText(), "3.0");
  // Minus infinity is held at the minimum of 0. The count of one below also proves that the
  // refused entry made no call.
  widgettest::typeInto(label, "-1e999");
  ASSERT_EQ(listener.texts.size(), 1);
  EXPECT_EQ(listener.texts[0], "0.0");
  label.removeListener(&listener);
}

TEST(LabelValue, EndTextsAppearAndGoAtOnce) {
  LabelValue label;
  label.setRange(0, 100, 1, 1, 0);
  label.setValue(0);
  EXPECT_EQ(label.getText(), "0");
  // Takes effect without a new setValue, since the value already stands at the minimum. OFF still
  // reads as that minimum, 0.
  label.setMinimumText("OFF");
  EXPECT_EQ(label.getText(), "OFF");
  EXPECT_DOUBLE_EQ(label.getValue(), 0);
  label.setMinimumText("");
  EXPECT_EQ(label.getText(), "0");
}

}  // namespace
