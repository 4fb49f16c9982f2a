// The mixer's subsonic, tone-control, bass-management and upmix panels: what
// each control stores, when it reaches the box and when it is announced,
// what a refresh shows of stored values outside a control's range, the
// enable rules, and a picture of each.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BMGTCrossoversPanel.h"
#include "CALDelegateInternals.h"
#include "KestrovaPanel.h"
#include "SubsonicSubOverheadPanel.h"
#include "ToneControlPanel.h"
#include "mixer_panel_rig.h"

namespace {

using mixertest::dragSlider;
using mixertest::shown;
using mixertest::typeInto;
using Types = std::vector<int>;

using mixertest::announced;

// Each test puts a panel straight on the controller, without the pane around it, and calls
// refreshFromDelegate itself after changing working values. Tests that look at the box connect
// first; the others run offline with takeProject.
class MixerPanels : public MixerPanelRig {
 protected:
  // A drag that checks at every step that the record reached the box
  // (connected) and that nothing was announced before the release.
  void dragSendingEachStep(juce::Slider& slider, const std::vector<double>& values) {
    // The first call of the check needs no write, since the drags start at the value the slider
    // already shows. The write log is emptied after each step, so each later step must send
    // something of its own.
    int step = 0;
    dragSlider(slider, values, [&] {
      if (step++ > 0) {
        EXPECT_FALSE(box.writeLog().empty()) << "step " << step;
      }
      // The recorded changes are not cleared here, so a caller that drags twice must empty them in
      // between, or the second drag fails at its first step.
      EXPECT_TRUE(changes.types.empty()) << "step " << step;
      box.clearLogs();
    });
    EXPECT_EQ(changes.types, announced) << "the release announces";
  }
};

// ==== Subsonic filter and sub overhead ====

TEST_F(MixerPanels, SubsonicLeftEndIsOffAndEveryStepReachesTheBox) {
  connectWithProject({3, 1}, VOQ_MODEL_VOQ16A);
  SubsonicSubOverheadPanel panel(*delegate);
  panel.setSize(560, 40);
  panel.refreshFromDelegate();
  SliderWithEndPoints& cutOff = panel.getSubsonicSlider();
  EXPECT_EQ(shown(cutOff), "OFF") << "0 stored";

  // The left end, 19, stands for off and is stored as 0; 61 is stored as it is. The second drag
  // goes back to 19 and must bring the 0 back.
  dragSendingEachStep(cutOff, {19.0, 30.0, 45.0, 61.0});
  EXPECT_EQ(live().dsp.bass_hp_Hz, 61.0f);
  changes.types.clear();
  dragSendingEachStep(cutOff, {61.0, 19.0});
  EXPECT_EQ(live().dsp.bass_hp_Hz, 0.0f);
  EXPECT_EQ(shown(cutOff), "OFF");

  working().bass_hp_Hz = 15.0f;  // as a project file may hold it
  panel.refreshFromDelegate();
  // The slider can go no lower than 19, so it shows OFF for 15. The refresh must not write the
  // clipped value back, or merely opening the panel would change the project.
  EXPECT_EQ(cutOff.getValue(), 19.0);
  EXPECT_EQ(shown(cutOff), "OFF");
  EXPECT_EQ(working().bass_hp_Hz, 15.0f);
}

TEST_F(MixerPanels, SubOverheadTakesTheLabelsStepAndRange) {
  takeProject();
  SubsonicSubOverheadPanel panel(*delegate);
  panel.refreshFromDelegate();
  // Values snap to steps of 0.5 and are then held in range: 3.3 is 6.6 steps, rounded to 7, so
  // 3.5; 7.74 is 15.48 steps, so 7.5; 1.25 is 2.5 steps and rounds up to 1.5; -25 stops at -20.
  const struct {
    const char* typed;
    float stored;
  } rows[] = {{"3.3", 3.5f}, {"-25", -20.0f}, {"7.74", 7.5f}, {"1.25", 1.5f}};
  for (const auto& row : rows) {
    widgettest::typeInto(panel.getOverheadValue(), row.typed);
    EXPECT_EQ(live().dsp.sub_overhead_dB, row.stored) << row.typed;
  }
  EXPECT_TRUE(changes.types.empty()) << "applied without announcement";
  EXPECT_TRUE(box.writeLog().empty()) << "offline nothing is sent";
}

TEST_F(MixerPanels, SubOverheadNeedsSubwoofersAndMoreThanTwoOutputs) {
  takeProject();
  SubsonicSubOverheadPanel panel(*delegate);
  panel.setSize(560, 40);
  panel.refreshFromDelegate();
  EXPECT_TRUE(panel.getOverheadValue().isEnabled());
  EXPECT_EQ(panel.getSubsonicSlider().getWidth(), 560 - 276);

  // A project without subwoofers only disables the overhead controls. The two-output program
  // further down hides them, and the subsonic slider grows from 284 to 440 px to use their room.
  internals(*delegate).workingState.measurement.subs = 0;
  panel.refreshFromDelegate();
  EXPECT_FALSE(panel.getOverheadLabel().isEnabled());
  EXPECT_FALSE(panel.getOverheadValue().isEnabled());
  EXPECT_TRUE(panel.getSubsonicSlider().isEnabled());

  internals(*delegate).workingState.format.software_type = 2000;
  panel.refreshFromDelegate();
  EXPECT_FALSE(panel.getOverheadLabel().isVisible());
  EXPECT_FALSE(panel.getOverheadValue().isVisible());
  EXPECT_EQ(panel.getSubsonicSlider().getBounds(), juce::Rectangle<int>(112, 12, 560 - 120, 24));
}

// ==== Tone control ====

TEST_F(MixerPanels, ToneFrequenciesAreSkewedAroundTheirMidPoints) {
  takeProject();
  ToneControlPanel panel(*delegate);
  panel.setSize(560, 86);
  // Half of the track must give 200 Hz, which a skewed scale does and a linear one generally would
  // not; the treble slider has its own middle at 4500 Hz.
  EXPECT_NEAR(panel.getBassFreqSlider().proportionOfLengthToValue(0.5), 200.0, 1e-6);
  juce::Slider& treble = panel.getTrebleFreqSlider();
  EXPECT_NEAR(treble.proportionOfLengthToValue(0.5), 4500.0, 1e-6);

  // The middle of the track, where the thumb's travel is centred.
  const auto layout = treble.getLookAndFeel().getSliderLayout(treble);
  const float middle = layout.sliderBounds.toFloat().getCentreX();
  // The press lands on the thumb's place for 8000 Hz and the drag ends at the middle of the track,
  // so the skew is also tested through the mouse. The result can be compared exactly because the
  // panel stores whole hertz.
  const juce::Point<float> from(treble.getPositionOfValue(8000.0), 12.0f), to(middle, 12.0f);
  treble.mouseDown(widgettest::mouseAt(treble, from, from));
  treble.mouseDrag(widgettest::mouseAt(treble, to, from));
  treble.mouseUp(widgettest::mouseAt(treble, to, from));
  EXPECT_EQ(live().dsp.treble_freq, 4500.0f);
}

TEST_F(MixerPanels, ToneStoresWholeHertzAndAnnouncesOnRelease) {
  connectWithProject({3, 1}, VOQ_MODEL_VOQ16A);
  working().bass_freq = 30.0f;  // below the slider's range
  ToneControlPanel panel(*delegate);
  panel.setSize(560, 86);
  panel.refreshFromDelegate();
  EXPECT_EQ(panel.getBassFreqSlider().getValue(), 40.0);
  EXPECT_EQ(working().bass_freq, 30.0f) << "kept until the slider moves";

  // The drag begins at 40, where the refresh left the slider, not at the stored 30; the first step
  // therefore changes nothing, as dragSendingEachStep allows.
  dragSendingEachStep(panel.getBassFreqSlider(), {40.0, 80.0, 120.0});
  EXPECT_EQ(live().dsp.bass_freq, 120.0f);
  changes.types.clear();
  // Gains keep their decimals, unlike the frequencies, where 5432.6 is stored as 5433. The value
  // passes from double to float, hence the comparison with tolerance.
  dragSendingEachStep(panel.getTrebleGainSlider(), {0.0, -2.5, -4.2});
  EXPECT_FLOAT_EQ(live().dsp.treble_gain, -4.2f);

  changes.types.clear();
  typeInto(panel.getTrebleFreqSlider(), "5432.6");
  EXPECT_EQ(live().dsp.treble_freq, 5433.0f);

  changes.types.clear();
  const DspParams before = live().dsp;
  // Switched on silently first, so that switching off is a real change and runs the handler. The
  // announcement proves that it ran, and the copy taken before shows that it left the four tone
  // values alone.
  panel.getApplyToggle().setToggleState(true, juce::dontSendNotification);
  panel.getApplyToggle().setToggleState(false, juce::sendNotificationSync);
  EXPECT_EQ(live().dsp.apply_tc, 0);
  EXPECT_EQ(changes.types, announced);
  EXPECT_EQ(live().dsp.bass_freq, before.bass_freq);
  EXPECT_EQ(live().dsp.bass_gain, before.bass_gain);
  EXPECT_EQ(live().dsp.treble_freq, before.treble_freq);
  EXPECT_EQ(live().dsp.treble_gain, before.treble_gain);
}

// ==== Bass management and crossovers ====

juce::ComboBox& combo(BMGTCrossoversPanel& panel, const char* name) {
  // A cast to a reference throws if the named control has another type, so a wrong name or type
  // ends the test with an exception instead of a null pointer. slider() and toggle() below work
  // the same way.
  return dynamic_cast<juce::ComboBox&>(panel.getControl(name));
}
juce::Slider& slider(BMGTCrossoversPanel& panel, const char* name) {
  return dynamic_cast<juce::Slider&>(panel.getControl(name));
}
juce::ToggleButton& toggle(BMGTCrossoversPanel& panel, const char* name) {
  return dynamic_cast<juce::ToggleButton&>(panel.getControl(name));
}

TEST_F(MixerPanels, CrossoverOrderItemsAreTheStoredCodes) {
  takeProject();
  BMGTCrossoversPanel panel(*delegate);
  panel.refreshFromDelegate();
  juce::ComboBox& order1 = combo(panel, "crossover 1 combo box");
  const char* texts[] = {"Order 2 BW", "Order 3 BW", "Order 4 BW", "Order 2 LR", "Order 4 LR"};
  ASSERT_EQ(order1.getNumItems(), 5);
  for (int i = 0; i < 5; ++i) {
    // The item ids equal the stored codes and start at 1, because JUCE uses id 0 for no selection.
    // Reordering the items would change the meaning of saved projects.
    EXPECT_EQ(order1.getItemId(i), i + 1);
    EXPECT_EQ(order1.getItemText(i), texts[i]);
  }
  EXPECT_EQ(order1.getText(), "Order 4 BW") << "code 3";
  EXPECT_EQ(combo(panel, "crossover 2 combo box").getText(), "Order 4 LR") << "code 5";

  // Codes on both sides of 1 to 5 match no item. The box then goes blank, and the stored code
  // survives the refresh until someone picks an item.
  for (const int code : {0, 6, -1}) {
    working().cross_over_2.order = code;
    panel.refreshFromDelegate();
    EXPECT_EQ(combo(panel, "crossover 2 combo box").getSelectedId(), 0) << code;
    EXPECT_EQ(combo(panel, "crossover 2 combo box").getText(), "") << code;
    EXPECT_EQ(working().cross_over_2.order, code);
  }
  combo(panel, "crossover 2 combo box").setSelectedId(4, juce::sendNotificationSync);
  EXPECT_EQ(live().dsp.cross_over_2.order, 4);
  EXPECT_EQ(changes.types, announced);
}

TEST_F(MixerPanels, BassGainIsStoredInWholeDecibels) {
  takeProject();
  working().spk_size[2] = 1;  // a Small loudspeaker: the controls take typing
  BMGTCrossoversPanel panel(*delegate);
  panel.refreshFromDelegate();
  // Halves round away from zero, 2.5 to 3 and -2.5 to -3, and -12 stops at the slider's end, -10.
  // If -0.4 rounds to a negative zero, it still compares equal to 0.
  const struct {
    const char* typed;
    float stored;
  } rows[] = {{"2.3", 2.0f}, {"-2.5", -3.0f}, {"2.5", 3.0f}, {"-0.4", 0.0f}, {"-12", -10.0f}};
  for (const auto& row : rows) {
    typeInto(slider(panel, "bass gain slider"), row.typed);
    EXPECT_EQ(live().dsp.bass_gain_dB, row.stored) << row.typed;
  }
  typeInto(slider(panel, "crossover 1 slider"), "87.5");
  EXPECT_EQ(live().dsp.cross_over_1.f_Hz, 88.0f);
}

TEST_F(MixerPanels, CrossoverSwitchesWriteTheirCrossoversFields) {
  takeProject();
  BMGTCrossoversPanel panel(*delegate);
  panel.refreshFromDelegate();
  // The flag, not the number at the end of the name, says which crossover a switch belongs to: "no
  // lp toggle button 1" is of the first, "lp invert toggle button 1" of the second.
  const struct {
    const char* name;
    int32_t DspCrossover::*field;
    bool second;
  } switches[] = {
      {"lp invert toggle button", &DspCrossover::lp_inv, false},
      {"f overlap toggle button", &DspCrossover::f_overlap, false},
      {"no lp toggle button 1", &DspCrossover::lp_off, false},
      {"no hp toggle button 1", &DspCrossover::hp_off, false},
      {"lp invert toggle button 1", &DspCrossover::lp_inv, true},
      {"f overlap toggle button 2", &DspCrossover::f_overlap, true},
      {"no lp toggle button 2", &DspCrossover::lp_off, true},
      {"no hp toggle button 2", &DspCrossover::hp_off, true},
  };
  for (const auto& s : switches) {
    SCOPED_TRACE(s.name);
    // Taken anew for each row, since the switches of earlier rows stay on. The expected record
    // differs from it in one field, and the comparison of all bytes catches a write to any other
    // field or to the wrong crossover.
    const DspParams before = live().dsp;
    toggle(panel, s.name).setToggleState(true, juce::sendNotificationSync);
    DspParams expected = before;
    DspCrossover& crossover = s.second ? expected.cross_over_2 : expected.cross_over_1;
    crossover.*s.field = 1;
    EXPECT_EQ(std::memcmp(&live().dsp, &expected, sizeof expected), 0);
  }
  toggle(panel, "apply bm & co toggle button").setToggleState(true, juce::sendNotificationSync);
  EXPECT_EQ(live().dsp.apply_bm, 1);
}

TEST_F(MixerPanels, BassManagementControlsNeedASmallLoudspeaker) {
  takeProject();  // every loudspeaker Large, the subwoofer Small 1
  BMGTCrossoversPanel panel(*delegate);
  // Counting the enabled children covers each control without naming it. Two remain when bass
  // management has nothing to do, and the full number of children is expected otherwise.
  const auto enabledControls = [&panel] {
    int enabled = 0;
    for (auto* child : panel.getChildren()) enabled += child->isEnabled() ? 1 : 0;
    return enabled;
  };
  panel.refreshFromDelegate();
  EXPECT_EQ(enabledControls(), 2) << "the group and the switch";
  EXPECT_TRUE(toggle(panel, "apply bm & co toggle button").isEnabled());

  working().spk_size[subwoofer] = 2;
  panel.refreshFromDelegate();
  EXPECT_EQ(enabledControls(), 2) << "a subwoofer never enables it";

  working().spk_size[2] = 1;
  panel.refreshFromDelegate();
  EXPECT_EQ(enabledControls(), panel.getNumChildComponents());

  // With two loudspeakers only the indices 0 and 1 count. The Small entry at index 2 is still
  // stored, so the panel must stop at the project's count and not scan the whole array.
  internals(*delegate).workingState.measurement.nchan_spk = 2;
  panel.refreshFromDelegate();
  EXPECT_EQ(enabledControls(), 2) << "only the project's loudspeakers count";
}

// ==== Upmix ====

TEST_F(MixerPanels, UpmixLevelsUseTwentySevenPositions) {
  takeProject();
  // A level from 0 to 1 maps to the positions 0 to 26: 0.5 x 26 = 13 and 0.52 x 26 = 13.52, shown
  // as 14.
  working().depth = 0.5f;
  working().clarity = 0.52f;
  KestrovaPanel panel(*delegate);
  panel.setSize(560, 108);
  panel.refreshFromDelegate();
  EXPECT_EQ(panel.getLevelSlider(1).getValue(), 13.0);
  EXPECT_EQ(panel.getLevelSlider(3).getValue(), 14.0);
  EXPECT_EQ(shown(panel.getLevelSlider(3)), "14");

  // Position 14 would store 14 / 26, about 0.538. As the slider already stands there, the finer
  // 0.52 must survive.
  typeInto(panel.getLevelSlider(3), "14");  // unchanged: nothing stored
  EXPECT_EQ(working().clarity, 0.52f);
  dragSlider(panel.getLevelSlider(3), {14.0, 20.0, 26.0});
  EXPECT_EQ(live().dsp.clarity, 1.0f);
  // Away and back again, so that 0 is written by the drag and not just left over.
  dragSlider(panel.getLevelSlider(0), {0.0, 7.0, 0.0});
  EXPECT_EQ(live().dsp.center, 0.0f);
  typeInto(panel.getLevelSlider(2), "9");
  EXPECT_EQ(live().dsp.immersion, 9.0f / 26.0f);
  EXPECT_TRUE(changes.types.empty()) << "nothing is announced";
  EXPECT_FALSE(delegate->analysisViewDirty(AnalysisTabs::clarity));
}

TEST_F(MixerPanels, UpmixSwitchesApplyAndOnlyTuningMarksTheClarityView) {
  connectWithProject({3, 1}, VOQ_MODEL_VOQ16A);
  KestrovaPanel panel(*delegate);
  panel.refreshFromDelegate();
  // Set in both records beforehand, so that any write to it would show. The switch reached through
  // getBroadcastToggle stores mono_upmix, not this field.
  working().broadcast_upmix = 1;
  live().dsp.broadcast_upmix = 1;

  panel.getApplyToggle().setToggleState(true, juce::sendNotificationSync);
  EXPECT_EQ(live().dsp.apply_kestrova, 1);
  EXPECT_FALSE(box.writeLog().empty()) << "sent";
  panel.getBroadcastToggle().setToggleState(true, juce::sendNotificationSync);
  EXPECT_EQ(live().dsp.mono_upmix, 1);
  EXPECT_EQ(live().dsp.broadcast_upmix, 1) << "left alone";
  panel.getBroadcastToggle().setToggleState(false, juce::sendNotificationSync);
  EXPECT_EQ(live().dsp.mono_upmix, 0);
  EXPECT_EQ(live().dsp.broadcast_upmix, 1);
  // Checked just before the tuning switch is used, so the mark found afterwards can come from that
  // switch alone.
  EXPECT_FALSE(delegate->analysisViewDirty(AnalysisTabs::clarity));

  panel.getTuningToggle().setToggleState(true, juce::sendNotificationSync);
  EXPECT_EQ(live().dsp.clarity_tuning, 1);
  EXPECT_TRUE(delegate->analysisViewDirty(AnalysisTabs::clarity));
  EXPECT_TRUE(changes.types.empty());
}

// ==== Pictures ====

TEST_F(MixerPanels, Snapshots) {
  takeProject();
  // Only the working record is changed, as that is what the refresh shows; nothing here needs to
  // be applied.
  working().bass_hp_Hz = 35.0f;
  working().sub_overhead_dB = -4.5f;
  working().apply_tc = working().apply_bm = working().apply_kestrova = 1;
  working().bass_gain = 3.0f;
  // One Small loudspeaker, so that the picture shows the bass management controls enabled.
  working().spk_size[1] = 1;
  working().depth = 0.5f;
  working().clarity_tuning = 1;
  SubsonicSubOverheadPanel subsonic(*delegate);
  ToneControlPanel tone(*delegate);
  BMGTCrossoversPanel bassManagement(*delegate);
  KestrovaPanel upmix(*delegate);
  // The panels are sized and drawn as plain components, but refreshFromDelegate is not part of
  // juce::Component, so each row carries its own call. The lambdas hold references to the panels
  // above, which outlive the table.
  const struct {
    juce::Component* panel;
    int height;
    std::function<void()> refresh;
    const char* name;
  } shots[] = {
      {&subsonic, 40, [&] { subsonic.refreshFromDelegate(); }, "mixer-subsonic"},
      {&tone, 86, [&] { tone.refreshFromDelegate(); }, "mixer-tone-control"},
      {&bassManagement, 164, [&] { bassManagement.refreshFromDelegate(); }, "mixer-bass-management"},
      {&upmix, 108, [&] { upmix.refreshFromDelegate(); }, "mixer-upmix"},
  };
  for (const auto& shot : shots) {
    shot.panel->setSize(560, shot.height);
    shot.refresh();
    EXPECT_FALSE(mixertest::saveSnapshot(*shot.panel, shot.name).empty()) << shot.name;
  }
}

}  // namespace
