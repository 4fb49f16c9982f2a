// The Measurement page: its widgets and places, the refresh from the
// controller, the step guide and the level display.

#include <cstring>

#include "CALDelegateInternals.h"
#include "measurement_page_fixture.h"
#include "testsupport/gui.h"
#include "testsupport/text_contrast.h"
#include "testsupport/widgets.h"
#include "widgets/kestrova_look_and_feel.h"

namespace {

using Page = MeasurementPageTest;

// LabelValue is asked for before juce::Label because a LabelValue is also a Label; with the two
// swapped, each number value would be reported as "label". The three button classes are siblings
// under juce::Button, so their order among themselves does not matter.
juce::String kindOf(juce::Component& widget) {
  if (dynamic_cast<LabelValue*>(&widget)) return "value";
  if (dynamic_cast<juce::Label*>(&widget)) return "label";
  if (dynamic_cast<juce::ToggleButton*>(&widget)) return "toggle";
  if (dynamic_cast<juce::TextButton*>(&widget)) return "button";
  if (dynamic_cast<juce::ImageButton*>(&widget)) return "image";
  if (dynamic_cast<juce::ComboBox*>(&widget)) return "combo";
  if (dynamic_cast<juce::Slider*>(&widget)) return "slider";
  if (dynamic_cast<juce::TextEditor*>(&widget)) return "editor";
  return "other";
}

// A LabelValue takes the Label branch, so its number comes back as text such as "3". An image
// button has no button text, and combo boxes, sliders and editors match neither cast, so their
// rows in the place table carry "".
juce::String textOf(juce::Component& widget) {
  if (auto* label = dynamic_cast<juce::Label*>(&widget)) return label->getText();
  if (auto* button = dynamic_cast<juce::Button*>(&widget)) return button->getButtonText();
  return {};
}

// A place measured from the right edge of the page kMeasured wide.
constexpr int kMeasured = 1200;
// n is the distance from the page's right edge to the widget's left edge, not to its right one.
// For example fromRight(223, 45, 200, 23) gives x = 1200 - 223 = 977 and ends at 1177, 23 pixels
// short of the edge. The result holds only while the page is kMeasured wide.
juce::Rectangle<int> fromRight(int n, int y, int w, int h) { return {kMeasured - n, y, w, h}; }

// The row number is the child index, so the table fixes the order of the children as well as their
// looks. Ids cannot stand in for the index because several repeat: "output label", "peak label"
// and "labels text editor" each occur twice. Preset 1 is set before build() so that the picture
// starts out visible while the microphone count and the names editor are hidden.
TEST_F(Page, WidgetsInTheirOrderWithIdsTextsPlacesAndVisibility) {
  working().mic_pos_preset = 1;
  build();
  const struct {
    const char* kind;
    const char* id;
    const char* text;
    juce::Rectangle<int> place;
    bool visible;
  } rows[] = {
      {"label",
       "help text",
       "Help gives you step-by-step guide through the process of making a \nmulti-point measurement.",
       {232, 20, 644, 128},
       true},
      {"button", "help button", "Help", {16, 20, 212, 24}, true},
      {"button", "next button", "Next", {128, 52, 100, 24}, false},
      {"button", "cancel button", "Cancel", {16, 52, 100, 24}, false},
      {"image", "measurement positions image", "", {12, 164, 860, 450}, true},
      {"label", "measurement positions label", "Measurement Positions", {12, 96, 216, 24}, true},
      {"combo", "measurement positions combo box", "", {16, 128, 200, 24}, true},
      {"value", "Number of microphone positions", "3", {416, 160, 50, 24}, false},
      {"editor", "labels text editor", "", {16, 160, 392, 24}, false},
      {"label", "audio devices label", "Audio Devices", fromRight(362, 16, 136, 24), true},
      {"label", "input label", "Input", fromRight(347, 45, 120, 23), true},
      {"combo", "input combo box", "", fromRight(223, 45, 200, 23), true},
      {"label", "output label", "Output", fromRight(347, 97, 120, 23), true},
      {"combo", "output combo box", "", fromRight(223, 97, 200, 23), true},
      {"label", "output label", "Headphones", fromRight(347, 124, 120, 23), true},
      {"combo", "output combo box", "", fromRight(223, 125, 200, 23), true},
      {"label", "sweep length label", "Input Channel Offset", fromRight(219, 73, 140, 20), true},
      {"value", "Number of loudspeaker positions", "0", fromRight(75, 73, 50, 20), true},
      {"label", "settings label", "Settings", fromRight(355, 164, 100, 24), true},
      {"label", "sweep length label", "Sweep Length", fromRight(347, 240, 120, 24), true},
      {"slider", "sweep length slider", "", fromRight(223, 240, 204, 24), true},
      {"label", "sweep pad label", "Sweep Pad", fromRight(347, 264, 120, 24), true},
      {"slider", "sweep pad slider", "", fromRight(223, 264, 204, 24), true},
      {"label", "wait test sweep label", "Wait before\ntest sweep", fromRight(311, 284, 84, 32), true},
      {"slider", "wait test sweep slider", "", fromRight(223, 288, 204, 24), true},
      {"label", "sub overhead label", "Sub Overhead", fromRight(347, 313, 120, 24), false},
      {"slider", "sub overhead slider", "", fromRight(223, 313, 204, 24), false},
      {"label", "spk label", "Loudspeaker\n", fromRight(319, 341, 92, 24), true},
      {"combo", "speaker combo box", "", fromRight(223, 341, 204, 24), true},
      {"label", "low cut label", "Low Cut", fromRight(233, 369, 62, 24), true},
      {"slider", "low cut slider", "", fromRight(167, 369, 146, 24), true},
      {"label", "spk gain label", "Gain", fromRight(233, 397, 62, 24), true},
      {"slider", "spk gain slider", "", fromRight(167, 397, 146, 24), true},
      {"label", "test sweep label", "Test Sweep", fromRight(217, 429, 84, 24), true},
      {"button", "test sweep", "Start", fromRight(125, 429, 104, 24), true},
      {"label", "peak label", "Peak: --- dBfs", fromRight(235, 457, 212, 24), true},
      {"label", "measure label", "Measure", fromRight(355, 468, 170, 24), true},
      {"label", "room label", "Select room", fromRight(311, 504, 84, 24), true},
      {"combo", "room combo box", "", fromRight(223, 504, 204, 24), true},
      {"label", "wait label", "Wait before\nmeasuring", fromRight(311, 536, 84, 32), true},
      {"slider", "wait slider", "", fromRight(223, 540, 204, 24), true},
      {"button", "new measurement button", "Measure", fromRight(223, 576, 204, 24), true},
      {"label", "peak label", "Peak: - dBfs", fromRight(235, 604, 212, 24), true},
      {"button", "load mic params", "Load mic cal data", {28, 630, 160, 24}, true},
      {"toggle", "toggle button", "Use mic cal data", {196, 630, 160, 24}, true},
      {"label", "out gain label", "Out Gain", fromRight(329, 192, 100, 24), false},
      {"slider", "out gain slider", "", fromRight(223, 192, 204, 24), false},
      {"label", "sweep gain label", "Sweep Gain", fromRight(329, 216, 100, 24), false},
      {"slider", "sweep gain slider", "", fromRight(223, 216, 204, 24), false},
      {"label", "loudspeaker positions label", "Loudspeaker Positions", {12, 256, 216, 24}, false},
      {"editor", "labels text editor", "", {16, 288, 392, 24}, false},
      {"value", "Number of loudspeaker positions", "3", {416, 288, 50, 24}, false},
      {"combo", "ninput combo box", "", {172, 160, 236, 24}, false},
      {"combo", "noutput combo box", "", {172, 316, 236, 24}, false},
      {"label", "spk setup positions label", "Loudspeaker Setup", {260, 96, 240, 24}, false},
      {"combo", "spk setup combo box", "", {264, 128, 200, 24}, false},
      {"toggle", "asio toggle button", "ASIO devices", fromRight(225, 18, 150, 20), false},
      {"label", "microphone calibration label", "Microphone Calibration", {12, 388, 240, 24}, false},
      {"label", "mic label", "Microphone\n", {18, 421, 92, 24}, false},
      {"combo", "microphone combo box", "", {120, 421, 288, 24}, false},
      {"label", "mic gain label", "Gain", {92, 449, 62, 24}, false},
      {"slider", "mic gain slider", "", {158, 449, 250, 24}, false},
      {"button", "calculate mic gains", "Calculate Correction Gains", {164, 480, 184, 20}, false},
      {"label", "spl calibrator label", "Microphone Calibrator", {28, 512, 148, 24}, false},
      {"label", "spl calibrator label", "Reference SPL", {56, 541, 102, 24}, false},
      {"slider", "spl calibrator slider", "", {162, 541, 250, 24}, false},
      {"button", "test sweep", "SPL Calibrate", {116, 577, 104, 24}, false},
      {"label", "spl offset label", "- dB", {228, 577, 60, 24}, false},
  };
  // Adding a child to the page needs a new row at the same index here, or the test does not
  // compile.
  static_assert(std::size(rows) == pageChildCount);
  // This one is an ASSERT because the loop dereferences getChildComponent(i), which returns null
  // for an index beyond the last child.
  ASSERT_EQ(page->getNumChildComponents(), pageChildCount);
  for (int i = 0; i < pageChildCount; ++i) {
    SCOPED_TRACE(i);
    auto& widget = *page->getChildComponent(i);
    EXPECT_EQ(kindOf(widget), rows[i].kind);
    EXPECT_EQ(widget.getComponentID(), rows[i].id);
    EXPECT_EQ(textOf(widget), rows[i].text);
    // Bounds are relative to the page, so the places in the table are page coordinates.
    EXPECT_EQ(widget.getBounds(), rows[i].place);
    EXPECT_EQ(widget.isVisible(), rows[i].visible);
  }
}

// Checks a sample of labels rather than all of them: 20 high and bold for the headings, 15 for
// ordinary labels and number values. The help text is the exception, 20 high but not bold.
TEST_F(Page, FontsJustificationAndBackgrounds) {
  build();
  const struct {
    PageChild child;
    float height;
    bool bold;
    juce::Justification justification;
  } rows[] = {
      {helpTextLabel, 20, false, juce::Justification::topLeft},
      {positionsLabelChild, 20, true, juce::Justification::centredLeft},
      {micCountValue, 15, false, juce::Justification::centred},
      {audioDevicesLabelChild, 20, true, juce::Justification::centredRight},
      {inputLabelChild, 15, false, juce::Justification::centredRight},
      {inputOffsetValue, 15, false, juce::Justification::centred},
      {settingsLabelChild, 20, true, juce::Justification::centredLeft},
      {testSweepLabelChild, 15, true, juce::Justification::centredLeft},
      {testSweepPeakLabel, 15, false, juce::Justification::centredRight},
      {measureLabelChild, 20, true, juce::Justification::centredLeft},
      {speakerPositionsLabelChild, 20, true, juce::Justification::centredLeft},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.child);
    auto& l = label(row.child);
    EXPECT_FLOAT_EQ(l.getFont().getHeight(), row.height);
    EXPECT_EQ(l.getFont().isBold(), row.bold);
    EXPECT_EQ(l.getJustificationType(), row.justification);
    // A label can be edited exactly when it is a LabelValue, so this line expects true for
    // micCountValue and inputOffsetValue and false for the other rows.
    EXPECT_EQ(l.isEditable(), dynamic_cast<LabelValue*>(&l) != nullptr);
  }
  EXPECT_EQ(label(helpTextLabel).findColour(juce::Label::backgroundColourId), juce::Colour(0xff222222));
  // isColourSpecified tells whether the colour was set on this component itself, so a plain label
  // must leave its background to the look and feel, unlike the help text above.
  EXPECT_FALSE(label(inputLabelChild).isColourSpecified(juce::Label::backgroundColourId));
  // One click is enough to start typing in a number value. All three share the explicit focus
  // order 1, which JUCE places ahead of components that have no explicit order.
  for (auto value : {micCountValue, inputOffsetValue, speakerCountValue}) {
    EXPECT_TRUE(label(value).isEditableOnSingleClick());
    EXPECT_TRUE(label(value).isEditableOnDoubleClick());
    EXPECT_EQ(label(value).getExplicitFocusOrder(), 1);
  }
  // The point (5, 700) lies left of and below each widget in the place table, so it shows the
  // page's own fill. The tolerance of 0 asks for exactly that colour.
  const auto image = widgettest::paintToImage(*page, juce::Colours::red);
  EXPECT_TRUE(widgettest::pixelNear(image, 5, 700, juce::Colour(0xff222222), 0));
}

// Ranges matter beyond looks, since a slider clamps what it is given: a setting outside its range
// is shown at the nearest end, as the sub overhead test relies on with 96 dB shown as 20.
TEST_F(Page, SlidersRangesStepsAndSuffixes) {
  build();
  const struct {
    PageChild child;
    double minimum, maximum, step;
    const char* suffix;
  } rows[] = {
      {sweepLengthSlider, 1, 6, 0.5, " s"},
      {sweepPadSlider, 1, 4, 0.5, " s"},
      {waitTestSweepSlider, 0, 10, 1, " s"},
      {subOverheadSlider, -20, 20, 0.5, " dB"},
      {lowCutSlider, 0, 4000, 10, " Hz"},
      {speakerGainSlider, -30, 10, 1, " dB"},
      {waitSlider, 0, 10, 1, " s"},
      {outGainSlider, -60, 0, 1, " dB"},
      {sweepGainSlider, -40, 6, 1, " dB"},
      {micGainSlider, -6, 6, 0.1, " dB"},
      {referenceSplSlider, 90, 110, 1, " dB"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.child);
    auto& s = slider(row.child);
    EXPECT_EQ(s.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ(s.getTextBoxPosition(), juce::Slider::TextBoxRight);
    EXPECT_EQ(s.getTextBoxWidth(), 55);
    EXPECT_EQ(s.getTextBoxHeight(), 20);
    EXPECT_TRUE(s.isTextBoxEditable());
    EXPECT_EQ(s.getMinimum(), row.minimum);
    EXPECT_EQ(s.getMaximum(), row.maximum);
    // The ends of the ranges are whole numbers and compare exactly, but a step such as 0.1 has no
    // exact binary form, so it is compared within a few units in the last place.
    EXPECT_DOUBLE_EQ(s.getInterval(), row.step);
    EXPECT_EQ(s.getTextValueSuffix(), row.suffix);
  }
  const struct {
    PageChild child;
    double minimum, maximum;
  } values[] = {{inputOffsetValue, 0, 7},  // "Sim Duplex 8x8": one microphone on inputs 1 to 8
                {speakerCountValue, 1, 16},
                {micCountValue, 1, 32}};
  // These are labels, not sliders, so their limits are read through LabelValue. Step 1, scale 1
  // and no decimals together mean that the shown text is the plain whole number of the setting.
  for (const auto& row : values) {
    auto& v = child<LabelValue>(row.child);
    EXPECT_EQ(v.getMinimum(), row.minimum);
    EXPECT_EQ(v.getMaximum(), row.maximum);
    EXPECT_EQ(v.getStep(), 1.0);
    EXPECT_EQ(v.getScale(), 1.0);
    EXPECT_EQ(v.getDecimals(), 0);
  }
}

// Turns a list into strings such as "2 Standard", with "---" for a separator. It walks the root
// menu because the combo box's own item index passes over separators, so their places could not be
// checked that way. Submenus are not entered.
juce::StringArray menuItemsOf(juce::ComboBox& box) {
  juce::StringArray items;
  for (juce::PopupMenu::MenuItemIterator it(*box.getRootMenu()); it.next();) {
    const auto& item = it.getItem();
    items.add(item.isSeparator ? juce::String("---") : juce::String(item.itemID) + " " + item.text);
  }
  return items;
}

// Item ids are compared along with the texts because the page selects by id, not by place. In the
// positions list "Custom" comes last but has id 1, and in the microphone list the ids jump from 3
// to 5, 7 and 9, so a place in the list cannot be used as an id.
TEST_F(Page, ListsWithTheirItemsTooltipsAndEmptyTexts) {
  build();
  EXPECT_EQ(menuItemsOf(comboBox(positionsBoxChild)),
            juce::StringArray({"2 Standard", "3 Sweet Spot at Wall", "4 Standard (left open)",
                               "5 Standard (right open)", "6 Sweet Spot at Wall (left open)",
                               "7 Sweet Spot at Wall (right open)", "---", "1 Custom"}));
  EXPECT_EQ(menuItemsOf(comboBox(micArrangementBoxChild)),
            juce::StringArray({"1 1 Measurement Microphone", "2 Microphone at each position",
                               "3 2 Measurement Microphones", "5 4 Measurement Microphones",
                               "7 6 Measurement Microphones", "9 8 Measurement Microphones"}));
  EXPECT_EQ(menuItemsOf(comboBox(speakerArrangementBoxChild)),
            juce::StringArray({"1 1 Reference Spk", "2 Spk at each position",
                               "3 Spk at each position, measure separately"}));
  EXPECT_EQ(
      menuItemsOf(comboBox(speakerSetupBoxChild)),
      juce::StringArray({"1 Stereo", "2 Stereo + 1 Sub", "3 Stereo + 2 Subs", "4 Stereo with Active XO"}));
  // The rig's sound-card lists, one id per list position.
  const juce::StringArray devices(
      {"1 Sim Duplex 8x8", "2 Sim Mic Box", "3 Sim Speaker Box", "4 Sim Headphones"});
  // The three device lists must be identical, since each setting holds a place in the same list
  // and the matching id is that place plus 1.
  for (auto box : {inputBoxChild, outputBoxChild, headphoneBoxChild})
    EXPECT_EQ(menuItemsOf(comboBox(box)), devices);

  const struct {
    PageChild child;
    const char* tooltip;
  } tooltips[] = {{positionsBoxChild, "choose measurement positions"},
                  {inputBoxChild, "Input device (from microphone)"},
                  {outputBoxChild, "Output device (to VOQ left input)"},
                  {headphoneBoxChild, "Output device (to headphones)"},
                  {speakerSetupBoxChild, "choose loudspeaker setup"},
                  {micNamesEditor, "Microphone Positions to measure, separated by commas"}};
  // Combo boxes and the text editor share no widget class that holds a tooltip, so the cast goes
  // across to the tooltip interface that both implement.
  for (const auto& row : tooltips)
    EXPECT_EQ(dynamic_cast<juce::SettableTooltipClient*>(page->getChildComponent(row.child))->getTooltip(),
              row.tooltip);

  auto& box = comboBox(microphoneBoxChild);
  // The first text is for a list without items, the second for a list with items but no selection.
  // They are separate properties, and only the empty list gets a visible message.
  EXPECT_EQ(box.getTextWhenNoChoicesAvailable(), "(no choices)");
  EXPECT_EQ(box.getTextWhenNothingSelected(), "");
  EXPECT_FALSE(box.isTextEditable());
  EXPECT_EQ(box.getJustificationType(), juce::Justification::centredLeft);
}

// Resizing moves the right-hand widgets without changing their size and leaves the left-hand ones
// where they are. At width 700 the input list starts at 700 - 223 = 477, at width 300 at 77.
TEST_F(Page, RightHandWidgetsFollowTheRightEdge) {
  build();
  for (int width : {700, 300}) {
    page->setSize(width, 750);
    EXPECT_EQ(comboBox(inputBoxChild).getBounds(), juce::Rectangle<int>(width - 223, 45, 200, 23));
    EXPECT_EQ(label(measurePeakLabel).getBounds(), juce::Rectangle<int>(width - 235, 604, 212, 24));
    EXPECT_EQ(button(asioToggleChild).getX(), width - 225);
    EXPECT_EQ(button(helpButtonChild).getBounds(), juce::Rectangle<int>(16, 20, 212, 24));
    EXPECT_EQ(editor(micNamesEditor).getBounds(), juce::Rectangle<int>(16, 160, 392, 24));
  }
  // The page is still 300 wide from the last pass, so this label starts at 300 - 362 = -62. Places
  // are not clamped to the page; on a narrow page the widgets run off its left side.
  EXPECT_LT(label(audioDevicesLabelChild).getX(), 0);
}

// ==== Refresh ====

TEST_F(Page, PictureForPresetsOneToSixAndTheCountAndNamesOnlyForCustomPositions) {
  // The rows run on one page, so each refresh must also undo the one before. Preset 0 comes last:
  // it has to hide the picture that the earlier rows made visible and bring up the count and the
  // names editor.
  build();
  const struct {
    int preset;
    bool picture;
    int width, height;
  } rows[] = {{1, true, 3006, 1928}, {2, true, 3006, 1928}, {3, true, 4018, 1962}, {4, true, 4018, 1962},
              {5, true, 4018, 1962}, {6, true, 4018, 1962}, {0, false, 0, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.preset);
    working().mic_pos_preset = row.preset;
    page->updateGUI();
    auto& picture = child<juce::ImageButton>(pictureButton);
    EXPECT_EQ(picture.isVisible(), row.picture);
    // The list id is the preset plus 1, because JUCE reserves id 0 for "nothing selected". Preset
    // 0 is therefore "1 Custom" and preset 1 is "2 Standard".
    EXPECT_EQ(comboBox(positionsBoxChild).getSelectedId(), row.preset + 1);
    EXPECT_EQ(label(micCountValue).isVisible(), !row.picture);
    EXPECT_EQ(editor(micNamesEditor).isVisible(), !row.picture);
    if (!row.picture) continue;
    const auto image = picture.getNormalImage();
    EXPECT_EQ(image.getWidth(), row.width);
    EXPECT_EQ(image.getHeight(), row.height);
    EXPECT_TRUE(image.hasAlphaChannel());
  }

  // A value outside the presets leaves the picture as it was.
  working().mic_pos_preset = 3;
  // The loop ended with the picture hidden, so preset 3 first brings back one with a known width
  // of 4018. Only then does the refresh with 9 show that both the visibility and the image are
  // kept.
  page->updateGUI();
  working().mic_pos_preset = 9;
  page->updateGUI();
  EXPECT_TRUE(child<juce::ImageButton>(pictureButton).isVisible());
  EXPECT_EQ(child<juce::ImageButton>(pictureButton).getNormalImage().getWidth(), 4018);
}

// Whether a value is mentioned depends on its rounded form, but the number printed is cut toward
// zero. A low cut of 0.6 Hz rounds to 1, so it counts as on, yet prints as "0 Hz"; 80.7 prints as
// 80, not 81. With one value on, the long wording is used; with both on, the short "lc ..., g ..."
// form.
TEST_F(Page, LoudspeakerItemsShowLowCutAndGain) {
  build();
  const struct {
    float lowCutHz, gainDb;
    const char* text;
  } rows[] = {
      {80, 0, "FL   low cut 80 Hz"},
      {80, -3, "FL   lc 80 Hz, g -3 dB"},
      {0, 2, "FL   gain 2 dB"},
      {0, 0, "FL"},
      {0.4f, 0, "FL"},                           // rounds to 0: off
      {0.4f, 0.4f, "FL"},                        // both round to 0
      {80.7f, -2.6f, "FL   lc 80 Hz, g -2 dB"},  // tested rounded, shown cut toward zero
      {0.6f, 0.4f, "FL   low cut 0 Hz"},
      {-50, 0, "FL   lc -50 Hz, g 0 dB"},  // a low cut below zero always shows both
      {0.2f, -0.6f, "FL   gain 0 dB"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    working().low_cut_spk_Hz[0] = row.lowCutHz;
    working().gain_spk_dB[0] = row.gainDb;
    page->updateGUI();
    // Index 0 is the first loudspeaker, FL, whose two slots the rows change; the list has to be
    // refilled by updateGUI() before the new text can be read.
    EXPECT_EQ(comboBox(speakerBoxChild).getItemText(0), row.text);
  }
  // Clears what the last row left behind, a gain of -0.6 dB, so that the plain names can be
  // compared. Test loudspeaker 2 then selects id 3, again the index plus 1.
  working().low_cut_spk_Hz[0] = working().gain_spk_dB[0] = 0;
  working().spk_test_sweep = 2;
  page->updateGUI();
  EXPECT_EQ(menuItemsOf(comboBox(speakerBoxChild)), juce::StringArray({"1 FL", "2 FR", "3 FC"}));
  EXPECT_EQ(comboBox(speakerBoxChild).getSelectedId(), 3);
}

// spk_test_sweep is the index into the low cut and gain arrays, so the values are put in slot 1
// and not in slot 0. A page that read the first slot regardless would fail here.
TEST_F(Page, SlidersShowTheTestLoudspeakersValues) {
  working().spk_test_sweep = 1;
  working().low_cut_spk_Hz[1] = 120;
  working().gain_spk_dB[1] = -4;
  working().sweep_len_s = 2.5f;
  working().wait = 3;
  build();
  EXPECT_EQ(slider(lowCutSlider).getValue(), 120);
  EXPECT_EQ(slider(speakerGainSlider).getValue(), -4);
  EXPECT_EQ(slider(sweepLengthSlider).getValue(), 2.5);
  EXPECT_EQ(slider(waitSlider).getValue(), 3);

  // A test loudspeaker outside the slots (from a project file) shows 0.
  working().spk_test_sweep = 40;
  // With index 40 there is no slot to read, so the refresh must not use it on the arrays. Both
  // sliders fall back to 0 rather than keep the 120 and -4 shown before.
  page->updateGUI();
  EXPECT_EQ(slider(lowCutSlider).getValue(), 0);
  EXPECT_EQ(slider(speakerGainSlider).getValue(), 0);
}

// The slider needs both a nonzero subwoofer mask and an overhead of no more than 96 dB. 96 still
// applies, so the slider is shown but clamps to its maximum of 20; 96.5 does not, so it is hidden
// and set to 0. The order of the rows makes it appear, vanish and appear again on one page.
TEST_F(Page, SubOverheadOnlyWithSubwoofersAndAnOverheadThatApplies) {
  build();
  const struct {
    uint64_t subs;
    float overheadDb;
    bool shown;
    double value;
  } rows[] = {
      {0, 6, false, 0}, {4, 6, true, 6}, {4, 1000, false, 0}, {4, 96.5f, false, 0}, {4, 96, true, 20}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.overheadDb);
    working().subs = row.subs;
    working().sub_overhead_dB = row.overheadDb;
    page->updateGUI();
    EXPECT_EQ(slider(subOverheadSlider).isVisible(), row.shown);
    EXPECT_EQ(label(subOverheadLabelChild).isVisible(), row.shown);
    EXPECT_EQ(slider(subOverheadSlider).getValue(), row.value);
  }
}

// Each mask holds one bit per loudspeaker: 3 is FL and FR, 4 is FC and 7 is all three. With no
// room or one room the mask is not spelled out and the list has the single item "Room 1". From two
// rooms on, the items are the names of the loudspeakers.
TEST_F(Page, RoomListOneRoomOrTheRoomsLoudspeakers) {
  build();
  const struct {
    int rooms;
    std::vector<uint64_t> masks;
    int room;
    juce::StringArray items;
    int selected;
  } rows[] = {
      {0, {}, 0, {"1 Room 1"}, 1},
      {1, {7}, 0, {"1 Room 1"}, 1},
      {2, {3, 4}, 1, {"1 FL, FR", "2 FC"}, 2},
      // Only the project's loudspeakers; a room without any is not offered.
      {3, {1, 0, 0xff}, 0, {"1 FL", "3 FL, FR, FC"}, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rooms);
    working().nrooms = row.rooms;
    working().room = row.room;
    // Only the slots a row names are written, so a row with fewer masks leaves older values in the
    // rest. The room count has to keep those out of the list.
    for (size_t r = 0; r < row.masks.size(); ++r) working().rooms[r] = row.masks[r];
    page->updateGUI();
    EXPECT_EQ(menuItemsOf(comboBox(roomBoxChild)), row.items);
    // Ids follow the room index, not the place in the list. In the last row room 1 has an empty
    // mask and is left out, yet room 2 keeps id 3 although it is the second item, so a choice
    // still leads back to the right room.
    EXPECT_EQ(comboBox(roomBoxChild).getSelectedId(), row.selected);
    // The room can be chosen with two or more rooms only, guide off.
    EXPECT_EQ(comboBox(roomBoxChild).isEnabled(), row.rooms >= 2);
    EXPECT_EQ(label(roomLabelChild).isEnabled(), row.rooms >= 2);
  }
}

// Two rooms would otherwise make the list usable. For software type 2000 the label and the list
// are hidden altogether instead of disabled, so the room count alone does not decide.
TEST_F(Page, NoRoomChoiceForTheTwoOutputModel) {
  internals(*delegate).workingState.format.software_type = 2000;
  working().nrooms = 2;
  build();
  page->updateGUI();
  EXPECT_FALSE(comboBox(roomBoxChild).isVisible());
  EXPECT_FALSE(label(roomLabelChild).isVisible());
}

// The three device settings get different values, so that a mix-up between the input, output and
// headphone lists shows. Selections are the setting plus 1 (input 1 gives id 2), while the input
// offset is shown unchanged as "4".
TEST_F(Page, NamesDevicesCountsAndToggleFromTheSettings) {
  working().mic_pos_preset = 0;
  working().input_list_index = 1;
  working().output_list_index = 2;
  working().headphone_list_index = 3;
  working().input_offset = 4;
  working().mic_cal_on = 1;
  working().mic_each_position = 2;
  working().spk_each_position = 2;
  build();
  EXPECT_EQ(comboBox(inputBoxChild).getSelectedId(), 2);
  EXPECT_EQ(comboBox(outputBoxChild).getSelectedId(), 3);
  EXPECT_EQ(comboBox(headphoneBoxChild).getSelectedId(), 4);
  EXPECT_EQ(label(inputOffsetValue).getText(), "4");
  EXPECT_EQ(label(micCountValue).getText(), "3");
  EXPECT_EQ(editor(micNamesEditor).getText(), "S, SL, SR");
  EXPECT_EQ(editor(speakerNamesEditor).getText(), "FL, FR, FC");
  EXPECT_TRUE(button(useMicCalToggle).getToggleState());
  EXPECT_EQ(comboBox(micArrangementBoxChild).getSelectedId(), 3);
  EXPECT_EQ(comboBox(speakerArrangementBoxChild).getSelectedId(), 3);

  // Counts outside the values' ranges show clamped; names are read within their slots.
  std::memset(working().names_mic[0], 'x', PROJECT_NAME_SIZE);
  working().nchan_mic = 1;
  working().nchan_spk = 0;
  page->updateGUI();
  // The memset leaves no terminating zero in the slot, so the reader has to stop at the slot's
  // end. Exactly 24 characters are expected, with nothing from the slot that follows.
  EXPECT_EQ(editor(micNamesEditor).getText(), juce::String::repeatedString("x", 24));
  // The count value cannot go below its minimum of 1, so 0 loudspeakers shows as "1". The names
  // are built from the real count, which is why the editor below is empty.
  EXPECT_EQ(label(speakerCountValue).getText(), "1");
  EXPECT_EQ(editor(speakerNamesEditor).getText(), "");
}

// ==== Step guide ====

// The children that can be used (visible and enabled), in page order.
std::vector<int> usable(MeasurementComponent& page) {
  // Collects indices in ascending order, so lists put together by group must be sorted before they
  // are compared with the result. isVisible() reads the child's own flag, so the page need not be
  // on the screen.
  std::vector<int> children;
  for (int i = 0; i < page.getNumChildComponents(); ++i) {
    auto* widget = page.getChildComponent(i);
    if (widget->isVisible() && widget->isEnabled()) children.push_back(i);
  }
  return children;
}

// The settings make each optional widget available first: custom positions for the count and the
// names, subwoofers with an overhead of 0 for that slider, and two rooms for the room list.
// Otherwise a widget could be missing from a step because of the settings and not because of the
// guide.
TEST_F(Page, EachGuideStepEnablesOnlyItsWidgets) {
  working().mic_pos_preset = 0;  // the count and the names editor shown
  working().subs = 4;
  working().sub_overhead_dB = 0;
  working().nrooms = 2;
  working().rooms[0] = 3;
  working().rooms[1] = 4;
  build();
  // These stay usable in all four steps. The Help button is not among them, since it is disabled
  // while the guide runs, and Next and Cancel are there only because the guide is on.
  const std::vector<int> always = {helpTextLabel,       nextButtonChild,   cancelButtonChild,
                                   headphoneLabelChild, headphoneBoxChild, measurePeakLabel,
                                   loadMicCalButton,    useMicCalToggle};
  const std::vector<std::vector<int>> steps = {
      {positionsLabelChild, positionsBoxChild, micCountValue, micNamesEditor},
      {audioDevicesLabelChild, inputLabelChild, inputBoxChild, outputLabelChild, outputBoxChild,
       inputOffsetLabelChild, inputOffsetValue},
      {settingsLabelChild, sweepLengthLabelChild, sweepLengthSlider, sweepPadLabelChild, sweepPadSlider,
       waitTestSweepLabelChild, waitTestSweepSlider, subOverheadLabelChild, subOverheadSlider,
       speakerLabelChild, speakerBoxChild, lowCutLabelChild, lowCutSlider, speakerGainLabelChild,
       speakerGainSlider, testSweepLabelChild, startButtonChild, testSweepPeakLabel},
      {measureLabelChild, roomLabelChild, roomBoxChild, waitLabelChild, waitSlider, measureButtonChild},
  };
  const char* const firstLines[] = {"Step 1:\nChoose the measurement microphone positions.",
                                    "Step 2:\nChoose the soundcard input", "Step 3:\nUse test sweep",
                                    "Step 4:\nMake sure your measurement microphone"};

  click(helpButtonChild);
  // A click on Help has already led to step 1. Each pass checks the current step and then clicks
  // Next, so the fourth pass also performs the click that ends the guide.
  for (int step = 1; step <= 4; ++step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(page->getHelpStep(), step);
    std::vector<int> expected = always;
    expected.insert(expected.end(), steps[step - 1].begin(), steps[step - 1].end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(usable(*page), expected);
    EXPECT_TRUE(label(helpTextLabel).getText().startsWith(firstLines[step - 1]));
    EXPECT_FALSE(button(helpButtonChild).isEnabled());
    click(nextButtonChild);
  }
  // "Next" at step 4 ends the guide: everything can be used again.
  EXPECT_EQ(page->getHelpStep(), 0);
  EXPECT_FALSE(button(nextButtonChild).isVisible());
  // Compared with the list used during the guide, Help replaces Next and Cancel. The four groups
  // are then added together, since without the guide none of them is held back.
  std::vector<int> all = {helpTextLabel,    helpButtonChild,  headphoneLabelChild, headphoneBoxChild,
                          measurePeakLabel, loadMicCalButton, useMicCalToggle};
  for (const auto& group : steps) all.insert(all.end(), group.begin(), group.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(usable(*page), all);

  // "Cancel" ends it at any step.
  click(helpButtonChild);
  // Moves on to step 2 first, so that Cancel is tried in the middle of the guide and has to lead
  // straight to 0, not one step back.
  click(nextButtonChild);
  click(cancelButtonChild);
  EXPECT_EQ(page->getHelpStep(), 0);
  EXPECT_EQ(usable(*page), all);
}

// An overhead of 1000 hides the slider, as the sub overhead test shows, but the sentence must
// still appear for mask 4. One click on Help and two on Next lead to step 3.
TEST_F(Page, StepThreeMentionsTheSubOverheadOnlyWithSubwoofers) {
  const char* const base =
      "Step 3:\nUse test sweep to determine VOQ volume setting and soundcard gains.\n"
      "Low cut is only used in the special case when a loudspeaker driver\n"
      "can not handle low frequencies.";
  for (uint64_t subs : {uint64_t{0}, uint64_t{4}}) {
    working().subs = subs;
    working().sub_overhead_dB = 1000;  // the sentence depends on the mask alone
    build();
    click(helpButtonChild);
    click(nextButtonChild);
    click(nextButtonChild);
    const juce::String withSubs =
        juce::String(base) +
        " If the subwoofer is clearly too loud\nrelative to the other loudspeakers, "
        "increase sub overhead.";
    EXPECT_EQ(label(helpTextLabel).getText(), subs != 0 ? withSubs : juce::String(base));
  }
}

// The page notices a measurement only when it refreshes, hence updateGUI() after each change.
// Clearing the data must make Help and its text available again, so the lock is not permanent.
TEST_F(Page, NoGuideWhileAMeasurementExists) {
  build();
  holdMeasurement();
  page->updateGUI();
  EXPECT_FALSE(button(helpButtonChild).isEnabled());
  EXPECT_FALSE(label(helpTextLabel).isEnabled());
  programState().measurementData.clear();
  page->updateGUI();
  EXPECT_TRUE(button(helpButtonChild).isEnabled());
  EXPECT_TRUE(label(helpTextLabel).isEnabled());
}

// ==== Level display ====

TEST_F(Page, PeakLevelTexts) {
  // The limits are tested on the raw level, not on the printed one: for the loudspeaker meter
  // -20.04 is low although it prints as -20.0, while -20 itself is fine. The subwoofer meter has
  // no lower warning, so -65 is simply printed, and kind 5 gives no warning even at -1. Numbers
  // are padded to four characters, which puts the space in "( 5.5 dBfs)".
  build();
  using M = MeasurementComponent;
  const struct {
    int kind;
    float peak;
    const char* text;
  } rows[] = {
      {M::loudspeakerMeter, 111, "SOUND CARD ISSUE !"},
      {M::loudspeakerMeter, 100, "Peak: --- dBfs"},
      {M::loudspeakerMeter, -65, "NO SIGNAL !"},
      {M::loudspeakerMeter, -60, "LOW MIC LEVEL ! (-60.0 dBfs)"},
      {M::loudspeakerMeter, -20.04f, "LOW MIC LEVEL ! (-20.0 dBfs)"},
      {M::loudspeakerMeter, -20, "Peak: -20.0 dBfs"},
      {M::loudspeakerMeter, -12, "Peak: -12.0 dBfs"},
      {M::loudspeakerMeter, -4, "Peak: -4.0 dBfs"},
      {M::loudspeakerMeter, -3, "HIGH MIC LEVEL ! (-3.0 dBfs)"},
      {M::loudspeakerMeter, 5.5f, "HIGH MIC LEVEL ! ( 5.5 dBfs)"},
      {M::subwooferMeter, 111, "SOUND CARD ISSUE !"},
      {M::subwooferMeter, 100, "Peak: --- dBfs"},
      {M::subwooferMeter, -65, "Peak: -65.0 dBfs"},
      {M::subwooferMeter, -30, "Peak: -30.0 dBfs"},
      {M::subwooferMeter, -3, "HIGH MIC LEVEL ! (-3.0 dBfs)"},
      {5, -65, "Peak: -65.0 dBfs"},
      {5, -1, "Peak: -1.0 dBfs"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    page->showPeakLevel(row.kind, row.peak);
    EXPECT_EQ(label(testSweepPeakLabel).getText(), row.text);
    // These kinds write to the test sweep label only; the label under Measure must still hold its
    // starting text.
    EXPECT_EQ(label(measurePeakLabel).getText(), "Peak: - dBfs");
  }

  // These kinds write to the label under Measure. At the position meter 100 is an ordinary number,
  // but at the submission meter it stands for no level and prints as "---". The submission meter's
  // normal range includes both ends: -40 and -2 are plain, -41 is low and -1 is high.
  const struct {
    int kind;
    float peak;
    const char* text;
  } measured[] = {
      {M::positionMeter, 100, "Peak: 100.0 dBfs"},
      {M::positionMeter, -50, "Peak: -50.0 dBfs"},
      {M::submissionMeter, 100, "Peak: --- dBfs"},
      {M::submissionMeter, -41, "Peak: low level (-41.0 dBfs)"},
      {M::submissionMeter, -40, "Peak: -40.0 dBfs"},
      {M::submissionMeter, -2, "Peak: -2.0 dBfs"},
      {M::submissionMeter, -1, "Peak: high level (-1.0 dBfs)"},
      {M::submissionMeter, -12.34f, "Peak: -12.3 dBfs"},
      {12, -12, "Peak: -12.0 dBfs"},
  };
  for (const auto& row : measured) {
    SCOPED_TRACE(row.text);
    // Puts a level into the test sweep label first, because otherwise the "---" expected below
    // could be left from the start. The second call has to reset it.
    page->showPeakLevel(M::loudspeakerMeter, -12);
    page->showPeakLevel(row.kind, row.peak);
    EXPECT_EQ(label(measurePeakLabel).getText(), row.text);
    EXPECT_EQ(label(testSweepPeakLabel).getText(), "Peak: --- dBfs");
  }
}

// ==== Pictures of the page ====

TEST_F(Page, Snapshots) {
  // The page belongs to the fixture and outlives this local object. It must therefore be detached
  // with setLookAndFeel(nullptr) before the test ends, or the page would be left with a look and
  // feel that is gone.
  KESTROVALookAndFeel lookAndFeel;
  working().mic_pos_preset = 1;
  working().subs = 4;
  working().gain_spk_dB[1] = -3;
  working().low_cut_spk_Hz[1] = 60;
  build();
  page->setLookAndFeel(&lookAndFeel);
  page->setSize(1300, 700);
  page->showPeakLevel(MeasurementComponent::loudspeakerMeter, -12);
  EXPECT_FALSE(testsupport::saveSnapshot(*page, "measurement_page_guide_off").empty());

  click(helpButtonChild);
  click(nextButtonChild);
  EXPECT_FALSE(testsupport::saveSnapshot(*page, "measurement_page_step_2").empty());

  // The guide is at step 2, where the positions list is disabled, so it is ended before a position
  // is chosen.
  click(cancelButtonChild);
  // Id 1 is "Custom", which must arrive in the settings as preset 0. This goes the opposite way
  // from the refresh tests, from the widget to the setting.
  choose(positionsBoxChild, 1);
  EXPECT_EQ(working().mic_pos_preset, 0);
  EXPECT_FALSE(testsupport::saveSnapshot(*page, "measurement_page_custom").empty());
  page->setLookAndFeel(nullptr);
}

// No text of the page crosses another or is covered, at any step of the
// guide (step 3 with subwoofers has the most lines). Disabled controls are
// dimmed on purpose, so only overlaps are checked here.
TEST_F(Page, GuideTextsCrossNothingAtEveryStep) {
  KESTROVALookAndFeel lookAndFeel;
  working().subs = 4;
  build();
  page->setLookAndFeel(&lookAndFeel);
  page->setSize(1300, 700);
  // A contrast ratio of 1 means two identical colours and is the lowest there is, so no text can
  // fail for its contrast.
  constexpr double anyContrast = 1.0;
  EXPECT_TRUE(testsupport::textsReadable(*page, anyContrast)) << "guide off";
  click(helpButtonChild);
  for (int step = 1; step <= 4; ++step) {
    EXPECT_TRUE(testsupport::textsReadable(*page, anyContrast)) << "step " << step;
    // The picture is taken inside the loop because the click below moves the page on; after step 4
    // that click ends the guide.
    if (step == 3) {
      EXPECT_FALSE(testsupport::saveSnapshot(*page, "measurement_page_step_3").empty());
    }
    click(nextButtonChild);
  }
  page->setLookAndFeel(nullptr);
}

}  // namespace
