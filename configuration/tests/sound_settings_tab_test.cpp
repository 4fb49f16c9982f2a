// The Sound Settings tab: what a change in a preset column sends, the
// enabling rules and the layout.

#include <set>

#include "VOQSoundSettingsComponent.h"
#include "tab_test_support.h"
#include "ui/text.h"

using tabtest::child;

namespace {

// A request the box received: "W(g,i)" for writes, "R(g,i)" for reads.
std::vector<std::string> requestSequence(const sim::Box& box) {
  // Arrival order is kept, so a comparison with the full list checks the order and also that
  // nothing else was sent.
  std::vector<std::string> sequence;
  for (const auto& r : applicationRequests(box))
    sequence.push_back((r.write ? "W(" : "R(") + std::to_string(r.group) + "," + std::to_string(r.index) +
                       ")");
  return sequence;
}

// Fixture for tests that need the tab open on a connected box. The helpers look controls and
// records up at the time of the call, so startOn() has to run first: it brings up the main
// component they go through, laid out for the model of the persona.
class SoundSettingsTab : public ConfigurationApp {
 protected:
  void startOn(uint16_t model = VOQ_MODEL_VOQ08A) {
    box.setPersona(sim::defaultPersona(model));
    startConnectedOn(VOQMainComponent::soundSettingsIndex);
  }
  VOQPresetControlComponent& row() { return mainComponent().soundSettings().presetControls(); }
  VOQPresetComponent& column(int index) { return row().column(index); }
  template <typename T>
  T& in(int columnIndex, const juce::String& name) {
    return child<T>(column(columnIndex), name);
  }
  // A reference into the live record: a test that compares before and after has to copy the preset
  // first.
  const voq_preset& stored(int index) { return state().currentPresets.presets[index]; }
};

}  // namespace

// The box's default presets: 0 "STRAIGHT" (the current input's preset,
// processing off), 1 "CLARITY" (processing on, depth off), 3 "NIGHT" (low
// cut 100 Hz).
TEST_F(SoundSettingsTab, DepthWritesOnlyThatValueThenTheApplyCheck) {
  startOn();
  // The depth is stored in steps of 1/26, so step 13 gives 13 / 26 = 0.5, while the box gets the
  // preset index and the step itself: {1, 13}.
  tabtest::dragTo(in<juce::Slider>(1, "depth slider"), 13);
  EXPECT_FLOAT_EQ(stored(1).depth_3d, 0.5f);
  // The check reads the current input and its preset; preset 1 is not
  // active, so nothing is applied.
  EXPECT_EQ(requestSequence(box), (std::vector<std::string>{"W(2,1)", "R(1,1)", "R(3,6)"}));
  EXPECT_EQ(tabtest::writes(box, 2).front().payload, (std::vector<uint8_t>{1, 13}));

  // The active preset is applied after its change: a gain of 3 dB goes out
  // as round(3 * 20 + 1920) = 1980.
  box.clearLogs();
  tabtest::dragTo(in<juce::Slider>(0, "preset gain slider"), 3);
  EXPECT_EQ(requestSequence(box), (std::vector<std::string>{"W(2,21)", "R(1,1)", "R(3,6)", "W(2,14)"}));
  ASSERT_FALSE(box.writeLog().empty());
  // After the preset index 0 the gain goes out low byte first: 1980 = 7 * 256 + 188, so the bytes
  // are 188 and 7.
  EXPECT_EQ(tabtest::writes(box, 3).front().payload, (std::vector<uint8_t>{0, 1980 & 0xFF, 1980 >> 8}));
  EXPECT_EQ(box.presetApplyCount(), 1);
}

TEST_F(SoundSettingsTab, LowCutOffIsStoredAndSentAsZero) {
  startOn();
  auto& lowCut = in<SliderWithEndPoints>(3, "low cut slider");
  ASSERT_EQ(lowCut.getValue(), 100.0);
  // Position 19 stands for Off and is stored and sent as 0, not as 19 Hz. The 20 next to it is a
  // real frequency and goes out unchanged, low byte first, as {20, 0}.
  tabtest::dragTo(lowCut, 19);
  EXPECT_EQ(lowCut.getTextFromValue(lowCut.getValue()), "Off");
  EXPECT_EQ(stored(3).lowcut_Hz, 0.0f);
  EXPECT_EQ(box.value(2, 22, {3}), (std::vector<uint8_t>{0, 0}));
  tabtest::typeValue(lowCut, "20");
  EXPECT_EQ(stored(3).lowcut_Hz, 20.0f);
  EXPECT_EQ(box.value(2, 22, {3}), (std::vector<uint8_t>{20, 0}));
}

TEST_F(SoundSettingsTab, TypingOffMovesDynamicRangeToItsEnd) {
  startOn();
  auto& range = in<SliderWithEndPoints>(3, "dynamic range slider");
  for (const char* typed : {"off", "OFF", "Off"}) {
    // Back to the middle before each spelling, or the 26 left by the one before would let the
    // checks pass without the typed text doing anything. The end position is stored as 26 / 26 =
    // 1.
    range.setValue(13, juce::sendNotificationSync);
    tabtest::typeValue(range, typed);
    EXPECT_EQ(range.getValue(), 26.0) << typed;
    EXPECT_EQ(range.getTextFromValue(range.getValue()), "Off");
    EXPECT_FLOAT_EQ(stored(3).dynamic_range, 1.0f);
    EXPECT_EQ(box.value(2, 18, {3}), std::vector<uint8_t>{26});
  }
}

// Letters go to upper case, an underscore and each byte outside ASCII become spaces, and the name
// is cut at 14 characters: 20 typed letters leave A to N. Label, record and box have to agree on
// the result.
TEST_F(SoundSettingsTab, NamesAreStoredAsTheBoxAcceptsThem) {
  startOn();
  auto& name = in<juce::Label>(2, "preset name text editor");
  const struct {
    const char* typed;
    const char* expected;
  } cases[] = {{"movie night!", "MOVIE NIGHT!"},
               {"jazz_club", "JAZZ CLUB"},
               {"abcdefghijklmnopqrst", "ABCDEFGHIJKLMN"},
               {"caf\xc3\xa9", "CAF  "}};  // a space for each byte of the e-acute
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    box.clearLogs();
    widgettest::typeInto(name, ui::textFromBytes(c.typed));
    EXPECT_EQ(name.getText(), c.expected);
    EXPECT_STREQ(stored(2).name, c.expected);
    const auto onBox = box.value(2, 11, {2});
    // c_str() ends the comparison at the first zero byte, so zero padding after a shorter name
    // does not count.
    EXPECT_EQ(std::string(onBox.begin(), onBox.end()).c_str(), std::string(c.expected));
    EXPECT_EQ(requestSequence(box).front(), "W(2,11)");
  }
}

TEST_F(SoundSettingsTab, HiddenPresetLeavesOnlyHeadingHideAndMode) {
  startOn();
  tabtest::click(in<juce::ToggleButton>(1, "Hide"));
  EXPECT_EQ(stored(1).hide, 1);
  // Hide is the top bit. The mask keeps the check apart from the rest of (2,10), an address that a
  // Tone Control click writes as well.
  EXPECT_EQ(box.value(2, 10, {1})[0] & 0x80, 0x80);
  std::set<std::string> enabled;
  // A control the model leaves out has empty bounds but may still count as enabled, so the width
  // is checked too. A control is listed by its component ID where it has one, otherwise by its
  // name.
  for (auto* c : column(1).getChildren())
    if (c->isEnabled() && c->getBounds().getWidth() > 0)
      enabled.insert((c->getComponentID().isNotEmpty() ? c->getComponentID() : c->getName()).toStdString());
  // "" is the heading; the VOQ08A's "5-I" has rear channels, so the mode stays.
  EXPECT_EQ(enabled, (std::set<std::string>{"", "Hide", "orientation label", "orientation menu"}));
}

TEST_F(SoundSettingsTab, CentreBecomesWidthWithWideStereoOnSurroundFormats) {
  startOn();
  auto& centre = in<SliderWithEndPoints>(1, "center slider");
  auto& label = in<juce::Label>(1, "center label");
  const auto wide = [&] { return &in<juce::ToggleButton>(1, "Wide Stereo"); };
  ASSERT_TRUE(in<juce::ToggleButton>(1, "Kestrova Processing").getToggleState());
  // The same slider value 0 changes its meaning with the switch: "Default" as width, "Off" as
  // centre.
  tabtest::click(*wide());
  EXPECT_EQ(label.getText(), "Width");
  EXPECT_EQ(centre.getTextFromValue(0), "Default");
  EXPECT_TRUE(centre.isEnabled());
  tabtest::click(*wide());
  EXPECT_EQ(label.getText(), "Center");
  EXPECT_EQ(centre.getTextFromValue(0), "Off");

  // "2" has neither centre nor surround: no centre, no wide stereo.
  voq_speaker_format format = state().currentSetup.speaker_format;
  format.speaker_fmt = 0;
  delegate().setSpeakerFormat(format);
  EXPECT_FALSE(centre.isEnabled());
  EXPECT_FALSE(wide()->isEnabled());
  EXPECT_FALSE(in<juce::ComboBox>(1, "orientation menu").isEnabled());
}

TEST_F(SoundSettingsTab, TwoOutputModelLeavesCentreWideStereoBassManagementAndModeOut) {
  startOn(VOQ_MODEL_VOQ02A);
  // The left-out controls still exist and are found by name; their empty bounds are what takes
  // them off the tab.
  for (const char* name : {"center slider", "center label", "Wide Stereo", "Bass Management",
                           "orientation label", "orientation menu"})
    EXPECT_TRUE(in<juce::Component>(0, name).getBounds().isEmpty()) << name;
  EXPECT_EQ(in<juce::Component>(0, "depth slider").getBounds(), juce::Rectangle<int>(116, 126, 188, 24));
  EXPECT_EQ(in<juce::Component>(0, "Broadcast Upmix").getBounds(), juce::Rectangle<int>(116, 294, 188, 20));
  EXPECT_EQ(in<juce::Component>(0, "Tone Control").getBounds(), juce::Rectangle<int>(10, 336, 188, 20));
  EXPECT_EQ(in<juce::Component>(0, "Equalizer").getBounds(), juce::Rectangle<int>(10, 518, 188, 20));
  EXPECT_EQ(in<juce::Component>(0, "preset gain slider").getBounds(),
            juce::Rectangle<int>(116, 560, 188, 24));
}

TEST_F(SoundSettingsTab, ColumnsForEveryPresetAndEveryControlReachable) {
  startOn(VOQ_MODEL_VOQ16A);
  ASSERT_EQ(row().columnCount(), 10);
  // Columns are 320 apart: the last of ten starts at 9 * 320 = 2880 and the row ends at 10 * 320 -
  // 1 = 3199.
  EXPECT_EQ(row().getWidth(), 3199);
  EXPECT_EQ(column(9).getBounds().getX(), 2880);
  EXPECT_EQ(in<juce::Component>(0, "Bass Management").getBounds(), juce::Rectangle<int>(10, 602, 188, 20));
  EXPECT_EQ(in<juce::Component>(0, "orientation menu").getBounds(), juce::Rectangle<int>(116, 644, 188, 20));

  // In the smallest window the view scrolls down to the gain slider.
  window().setSize(VOQControllerApplication::MainWindow::minimumWidth,
                   VOQControllerApplication::MainWindow::minimumHeight);
  const auto& gain = in<juce::Component>(0, "preset gain slider");
  EXPECT_GE(row().getHeight(), gain.getBottom());
  auto& viewport = child<juce::Viewport>(mainComponent().soundSettings(), "presets viewport");
  EXPECT_LT(viewport.getHeight(), gain.getBottom());
  // The row's full height is past the last valid position; the viewport limits it, which leaves
  // the view at the bottom end.
  viewport.setViewPosition(0, row().getHeight());
  EXPECT_TRUE(viewport.getViewArea().contains(gain.getBounds()));
}

TEST_F(SoundSettingsTab, ErrorOnTheThirdWriteResendsEveryChangedFieldAfterReconnecting) {
  startOn();
  voq_preset shown = stored(1);
  shown.depth_3d = 10.0f / 26.0f;
  shown.clarity = 5.0f / 26.0f;
  column(1).show(shown);  // the column now differs from the stored preset
  ASSERT_TRUE(box.writeLog().empty());
  // The fault hits the clarity write once, after the flags and the depth have gone out. Retry
  // reconnects and sends all three again. The failed write does not appear in the log, hence
  // (2,10), (2,1), then (2,10), (2,1), (2,17).
  auto fault = sim::Fault::onAddress(sim::FaultKind::FailedWrite, 2, 17);
  fault.times = 1;
  box.injectFault(fault);
  ui->expectAlert(communicationError, "*", "Retry");

  tabtest::click(in<juce::ToggleButton>(1, "Tone Control"));
  ASSERT_TRUE(state().connected());
  EXPECT_EQ(tabtest::writeAddresses(box),
            (std::vector<std::string>{"(2,10)", "(2,1)", "(2,10)", "(2,1)", "(2,17)"}));
  EXPECT_EQ(box.value(2, 17, {1}), std::vector<uint8_t>{5});
  EXPECT_EQ(stored(1).tone_control, 1);
  EXPECT_FLOAT_EQ(stored(1).clarity, 5.0f / 26.0f);
}

TEST_F(SoundSettingsTab, AColumnBeyondThePresetCountChangesNothing) {
  startOn();
  state().currentPresets.num_presets = 1;
  // A copy, since stored() refers to the record itself. With a count of 1 the only valid index is
  // 0, so column 1 is the first one refused.
  const voq_preset before = stored(1);
  testing::internal::CaptureStderr();
  tabtest::click(in<juce::ToggleButton>(1, "Hide"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: invalid preset index (1 >= 1)\n");
  EXPECT_EQ(std::memcmp(&before, &stored(1), sizeof before), 0);
  EXPECT_TRUE(box.requestLog().empty());
}

TEST_F(ConfigurationApp, OfflinePresetEditsChangeTheRecordAndSendNothing) {
  startOffline("VOQ 16");
  // A box is put within reach after the offline start, so an edit that wrongly sent something
  // would show up in the cleared log.
  box.setPresence(sim::Presence::Application);
  box.clearLogs();
  auto& column = mainComponent().soundSettings().presetControls().column(2);
  tabtest::dragTo(child<juce::Slider>(column, "depth slider"), 7);
  widgettest::typeInto(child<juce::Label>(column, "preset name text editor"), "den");
  const auto& preset = state().currentPresets.presets[2];
  EXPECT_FLOAT_EQ(preset.depth_3d, 7.0f / 26.0f);
  EXPECT_STREQ(preset.name, "DEN");
  EXPECT_TRUE(box.requestLog().empty());
}
