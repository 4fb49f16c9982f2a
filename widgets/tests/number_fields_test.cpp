// What each number field of both programs does with typed text: a number is
// snapped and clamped; text that is no number leaves the value as it was,
// and no listener hears of it. The same whichever way the user ends the
// edit: Return, a click beside the field, or turning to another window.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>

#include "testsupport/widgets.h"
#include "ui/text.h"
#include "widgets/configuration_look_and_feel.h"
#include "widgets/label_value.h"
#include "widgets/number_text.h"
#include "widgets/slider_with_end_points.h"

namespace {

using widgettest::EditEnd;

// Typed into a field that holds 2.0 of a range 1 to 10 in steps of 0.5 and
// shows " dB" (SliderWithEndPoints: its minimum shows "OFF").
struct TypedIntoFieldCase {
  // The text typed, then the value the field must hold afterwards. A value of 2.0 also means that
  // no change may be announced, since that is where each edit starts.
  const char* typed;
  double value;
};

const TypedIntoFieldCase commonCases[] = {
    // No number: the value stays.
    {"abc", 2.0},
    {"", 2.0},
    {"  ", 2.0},
    {"-", 2.0},
    {"+", 2.0},
    {".", 2.0},
    {"nan", 2.0},
    {"inf", 2.0},
    {"dB", 2.0},
    {"x5", 2.0},
    {"6abc", 2.0},
    {"12k", 2.0},
    {"0x10", 2.0},
    {"+-5", 2.0},
    {"4 ms", 2.0},
    {"1,000", 2.0},
    // Numbers, with or without the unit, snapped and held to the range.
    {"4.5", 4.5},
    {"+3", 3.0},
    {"7.3", 7.5},
    {".5", 1.0},
    {"-3", 1.0},
    {"99", 10.0},
    {"5 dB", 5.0},
    {"5dB", 5.0},
    {" 6 db ", 6.0},
    {" 8", 8.0},
    {"1,5", 1.5},
    {"0.45e1", 4.5},
    {"1e3", 10.0},
    {"1e999", 10.0},
    {"-1e999", 1.0},
};

const struct {
  EditEnd end;
  const char* name;
} editEnds[] = {{EditEnd::returnKey, "Return"},
                {EditEnd::clickElsewhere, "click elsewhere"},
                {EditEnd::windowFocusLost, "window focus lost"}};

// Every way a field tells of a change: the label's listeners, the slider's
// listeners (a typed value counts as a drag, which the programs act on)
// and its onValueChange.
class ChangeCounter : public juce::Slider::Listener, public juce::Label::Listener {
 public:
  void sliderValueChanged(juce::Slider*) override { ++valueChanges; }
  void sliderDragEnded(juce::Slider*) override { ++dragEnds; }
  void labelTextChanged(juce::Label*) override { ++textChanges; }
  // Counted apart, so that a call too many on one path can't hide one missing on another.
  int valueChanges = 0;
  int dragEnds = 0;
  int textChanges = 0;
  int onValueChanges = 0;
};

// JUCE keeps the value box as a Label child and builds it anew when the look-and-feel changes, so
// it is looked up for each edit and not kept.
juce::Label& valueBoxOf(juce::Slider& slider) {
  for (auto* child : slider.getChildren())
    if (auto* box = dynamic_cast<juce::Label*>(child)) return *box;
  ADD_FAILURE() << "no value box";
  // A reference has to be returned even after the failure is recorded, so the stand-by label is
  // static and outlives the call.
  static juce::Label none;
  return none;
}

// Runs one row through each way of ending an edit. Every round goes back to 2.0 silently and
// before the counter is attached, so only the typing is counted.
void typeIntoSlider(juce::Slider& slider, const TypedIntoFieldCase& c) {
  for (const auto& e : editEnds) {
    SCOPED_TRACE(juce::String(e.name) + ": \"" + c.typed + "\"");
    slider.setValue(2.0, juce::dontSendNotification);
    auto& box = valueBoxOf(slider);
    ChangeCounter counter;
    slider.addListener(&counter);
    box.addListener(&counter);
    slider.onValueChange = [&counter] { ++counter.onValueChanges; };
    widgettest::typeInto(box, c.typed, e.end);
    EXPECT_DOUBLE_EQ(slider.getValue(), c.value);
    // One edit is one change: 4.5 must give exactly one call on each of the four paths, and abc
    // none.
    const int expectedChanges = c.value != 2.0 ? 1 : 0;
    EXPECT_EQ(counter.valueChanges, expectedChanges);
    EXPECT_EQ(counter.dragEnds, expectedChanges);
    EXPECT_EQ(counter.onValueChanges, expectedChanges);
    EXPECT_EQ(counter.textChanges, expectedChanges);
    // Refused or unsnapped text may not stay on show: after abc the box is back at the text for
    // 2.0, and after 7.3 it has the text for 7.5.
    EXPECT_EQ(box.getText(), slider.getTextFromValue(slider.getValue()));
    // The callback refers to this round's counter, as do both listener lists, so all three are
    // undone before the counter goes out of scope.
    slider.onValueChange = nullptr;
    box.removeListener(&counter);
    slider.removeListener(&counter);
  }
}

}  // namespace

// Expected values worked out by hand.
TEST(NumberText, ReadsAWholeNumberWithTheFieldsUnit) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Spaces may stand around the number and after its sign, but not within it: "+ 4" is 4, "1 000"
  // is refused. A comma is a decimal sign unless exactly three digits follow it and the part
  // before it is not zero or missing. So "0,125" is 0.125 and "1,0000" is 1, while "1,000" and
  // "12,500" might mean thousands and are refused. Exponents too long for an integer still end at
  // infinity or zero.
  const struct {
    const char* text;
    // Only the field's own unit is taken, and nothing is scaled: "12 kHz" in a field of " Hz" is
    // refused, not read as 12000.
    const char* unit;
    // Empty means refused. Infinity is a number that was read; holding it to a range is the
    // field's task.
    std::optional<double> number;
  } cases[] = {{"0", "", 0.0},
               {"-0", "", 0.0},
               {"12 dB", " dB", 12.0},
               {"12dB", " dB", 12.0},
               {"12 DB", " dB", 12.0},
               {"  -3 \t", "", -3.0},
               {"+ 4", "", 4.0},
               {"- 4 ms", " ms", -4.0},
               {".5", "", 0.5},
               {"-.5", "", -0.5},
               {"5.", "", 5.0},
               {"1,5", "", 1.5},
               {"-3,25", "", -3.25},
               {"0,125", "", 0.125},
               {"00,125", "", 0.125},
               {",125", "", 0.125},
               {"1,0000", "", 1.0},
               {"1,00", "", 1.0},
               {"1.000", "", 1.0},
               {"1e3", "", 1000.0},
               {"2.5E-2 s", "s", 0.025},
               {"1e+2", "", 100.0},
               {"0.0000000000000000000000123", "", 1.23e-23},
               {"00000000000000000000000123", "", 123.0},
               {"1e999", "", inf},
               {"-1e999", " dB", -inf},
               {"1e99999999999999999999", "", inf},
               {"0.000001e-99999999999999999999", "", 0.0},
               {"1e-999", "", 0.0},
               {"12.3 kHz", " kHz", 12.3},
               {"", "", std::nullopt},
               {"-", "", std::nullopt},
               {"+-5", "", std::nullopt},
               {"--1", "", std::nullopt},
               {".", "", std::nullopt},
               {",", "", std::nullopt},
               {"abc", "", std::nullopt},
               {"nan", "", std::nullopt},
               {"inf", "", std::nullopt},
               {"-infinity", "", std::nullopt},
               {"0x10", "", std::nullopt},
               {"12k", "", std::nullopt},
               {"12 dB", "", std::nullopt},
               {"12 kHz", " Hz", std::nullopt},
               {"12 Hz", " kHz", std::nullopt},
               {"dB", " dB", std::nullopt},
               {"1e", "", std::nullopt},
               {"1e+", "", std::nullopt},
               {"1 e3", "", std::nullopt},
               {"1,000.5", "", std::nullopt},
               {"1,000", "", std::nullopt},
               {"-1,000", "", std::nullopt},
               {"12,500 Hz", " Hz", std::nullopt},
               {"10,000e-3", "", std::nullopt},
               {"1 000", "", std::nullopt},
               {"OFF", "", std::nullopt},
               {"\xe2\x88\x92"
                "1",
                "", std::nullopt}};
  // The last row's literal is in two pieces because a hex escape would otherwise take the 1 that
  // follows as another digit.
  for (const auto& c : cases) {
    SCOPED_TRACE(juce::String("\"") + c.text + "\" in a field of \"" + c.unit + "\"");
    const auto number = readTypedNumber(ui::textFromBytes(c.text), c.unit);
    // Fatal on a mismatch, so past this line either both sides hold a number or neither does, and
    // *number can be read.
    ASSERT_EQ(number.has_value(), c.number.has_value());
    if (c.number) {
      EXPECT_DOUBLE_EQ(*number, *c.number);
    }
  }
}

TEST(NumberFields, LabelValueKeepsItsValueWhenTheTextIsNoNumber) {
  for (const auto& c : commonCases) {
    for (const auto& e : editEnds) {
      SCOPED_TRACE(juce::String(e.name) + ": \"" + c.typed + "\"");
      // Made afresh for each text and each ending, so no edit starts from what the one before left
      // behind.
      LabelValue label;
      label.setSize(80, 20);
      // The last argument, false, has a lost focus keep the typed text instead of dropping it,
      // which the two endings without Return depend on.
      label.setEditable(true, true, false);
      label.setRange(1, 10, 0.5, 1, 1);
      label.setSuffix(" dB");
      label.setValue(2.0);
      ChangeCounter counter;
      // Attached after setValue, so the starting value is not counted.
      label.addListener(&counter);
      widgettest::typeInto(label, c.typed, e.end);
      EXPECT_DOUBLE_EQ(label.getValue(), c.value);
      // Compared with the formatted value, so a refused text has to vanish from the label as well.
      EXPECT_EQ(label.getText(), label.formatValue(c.value));
      EXPECT_EQ(counter.textChanges, c.value != 2.0 ? 1 : 0);
      label.removeListener(&counter);
    }
  }
}

// The value boxes of both programs' look-and-feels.
TEST(NumberFields, SliderValueBoxesKeepTheValueWhenTheTextIsNoNumber) {
  KESTROVALookAndFeel calibrationLook;
  ConfigurationLookAndFeel configurationLook;
  // Without the casts the two pointers have different types and the braced list has no common
  // element type.
  for (juce::LookAndFeel* look : {static_cast<juce::LookAndFeel*>(&calibrationLook),
                                  static_cast<juce::LookAndFeel*>(&configurationLook)}) {
    juce::Slider slider(juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    slider.setSize(200, 24);
    slider.setLookAndFeel(look);
    slider.setRange(1, 10, 0.5);
    slider.setTextValueSuffix(" dB");
    for (const auto& c : commonCases) typeIntoSlider(slider, c);
    // Beyond the end where the slider stands: no change, nor a drag.
    for (const char* typed : {"1e999", "12 dB"}) {
      SCOPED_TRACE(typed);
      // Both texts end at 10, where the slider already is: 1e999 by way of infinity, 12 dB as a
      // plain number above the range.
      slider.setValue(10.0, juce::dontSendNotification);
      ChangeCounter counter;
      slider.addListener(&counter);
      widgettest::typeInto(valueBoxOf(slider), typed);
      EXPECT_EQ(slider.getValue(), 10.0);
      EXPECT_EQ(counter.valueChanges, 0);
      EXPECT_EQ(counter.dragEnds, 0);
      slider.removeListener(&counter);
    }
    // A component only points to its look-and-feel and does not own it, so it is detached before
    // either goes away.
    slider.setLookAndFeel(nullptr);
  }
}

TEST(NumberFields, SliderWithEndPointsKeepsTheValueButTakesItsEndWords) {
  KESTROVALookAndFeel calibrationLook;
  ConfigurationLookAndFeel configurationLook;
  for (juce::LookAndFeel* look : {static_cast<juce::LookAndFeel*>(&calibrationLook),
                                  static_cast<juce::LookAndFeel*>(&configurationLook)}) {
    SliderWithEndPoints slider;
    slider.setSize(200, 24);
    slider.setLookAndFeel(look);
    slider.setRange(1, 10, 0.5);
    slider.setTextValueSuffix(" dB");
    slider.setMinValueText("OFF");
    slider.setMaxValueText("FULL");
    // The common rows hold here too, although the minimum shows as OFF, because the box is
    // compared with getTextFromValue and not with a fixed text.
    for (const auto& c : commonCases) typeIntoSlider(slider, c);
    // An end word is taken in any case and with spaces around it, but only whole: OF is neither a
    // word nor a number and leaves 2.0.
    for (const TypedIntoFieldCase& c :
         {TypedIntoFieldCase{"off", 1.0}, TypedIntoFieldCase{" Full ", 10.0}, TypedIntoFieldCase{"OF", 2.0}})
      typeIntoSlider(slider, c);

    // For text that is no number getValueFromText gives the slider's current value, hence a start
    // other than 2.0. -2 is a number and is held to the lower end, 1.
    slider.setValue(4.0, juce::dontSendNotification);
    EXPECT_DOUBLE_EQ(slider.getValueFromText("abc"), 4.0);
    EXPECT_DOUBLE_EQ(slider.getValueFromText("-2"), 1.0);
    slider.setLookAndFeel(nullptr);
  }
}
