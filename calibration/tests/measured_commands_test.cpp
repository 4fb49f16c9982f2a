// Measure and Compute Gains & Delays run through perform() against the
// simulated VOQ08A, sound card and room; the room's paths are the ground
// truth the trims must cancel.

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "CALDelegateInternals.h"
#include "MeasurementComponent.h"
#include "cal.h"
#include "command_rig.h"
#include "testsupport/alert_probe.h"
#include "testsupport/gui.h"
#include "testsupport/text_contrast.h"
#include "ui/alert_window.h"
#include "widgets/kestrova_look_and_feel.h"

namespace {

using C = CALDelegate::CommandIDs;

class MeasuredCommands : public CommandRig {
 protected:
  // Two positions; loudspeaker 1 is 2.5 ms farther and 6 dB quieter than 0,
  // 2 a subwoofer, 3 1 ms nearer and 3 dB louder (at position 1 only).
  void measureRoom() {
    buildRoom(2);
    for (int d = 0; d < 2; ++d) {
      const double direct = 300.0 + 20.0 * d;
      addPath(d, 0, direct, 0.25f);
      addPath(d, 1, direct + 0.0025 * kSampleRate, 0.125f);
      addPath(d, 2, direct, 0.25f);
      addPath(d, 3, d == 1 ? direct - 0.001 * kSampleRate : direct, d == 1 ? 0.353f : 0.25f);
    }
    openProject(2, 4);
    live().subs = 1u << 2;
    applyLiveSettings();
    listen();
    expectPositionPrompt(0, "S");
    expectPositionPrompt(1, "SL");
    expectAllDone();
    EXPECT_TRUE(run(C::measureCommand));
    EXPECT_TRUE(announcedLast({6, 3, 2}));
    ASSERT_NE(cal_main_buffers()->calibrated, 0);
  }

  void expectPositionChoice(int position, const char* button = "Continue") {
    ui->expectAlert("Gain/Delay", "", button, [=](juce::Component* content) {
      juce::ComboBox* positions = nullptr;
      for (juce::Component* child : content->getChildren())
        if (child->getName() == "Measurement") positions = dynamic_cast<juce::ComboBox*>(child);
      ASSERT_NE(positions, nullptr);
      EXPECT_EQ(positions->getNumItems(), 2);
      EXPECT_EQ(positions->getItemText(1), "SL");
      EXPECT_EQ(positions->getSelectedItemIndex(), 0);
      positions->setSelectedItemIndex(position, juce::dontSendNotification);
    });
  }
};

TEST_F(MeasuredCommands, GainsAndDelaysCancelTheRoomAtTheChosenPosition) {
  measureRoom();
  DspParams& dsp = programState().live.dsp;
  dsp.gain_trim[2] = 7.0f;
  dsp.delay_trim[2] = 7.0f;
  expectPositionChoice(1);
  EXPECT_TRUE(run(C::computeGainsDelaysCommand));
  EXPECT_EQ(announced(), (std::vector<int>{3, 2}));

  // What arrives plus the trim is the same for every loudspeaker.
  const double arrivalMs[] = {0.0, 2.5, 0.0, -1.0};
  const double levelDb[] = {0.0, -6.02, 0.0, 3.0};
  for (int j : {1, 3}) {
    EXPECT_NEAR(arrivalMs[j] + dsp.delay_trim[j], arrivalMs[0] + dsp.delay_trim[0], 0.1) << j;
    EXPECT_NEAR(levelDb[j] + dsp.gain_trim[j], levelDb[0] + dsp.gain_trim[0], 0.5) << j;
  }
  for (int j = 0; j < 4; ++j) {
    EXPECT_FLOAT_EQ(std::round(dsp.delay_trim[j] * 10.0f) / 10.0f, dsp.delay_trim[j]) << "tenths " << j;
    EXPECT_FLOAT_EQ(std::round(dsp.gain_trim[j] * 10.0f) / 10.0f, dsp.gain_trim[j]) << "tenths " << j;
  }
  EXPECT_FLOAT_EQ(dsp.gain_trim[2], 7.0f) << "the subwoofer keeps its trims";
  EXPECT_FLOAT_EQ(dsp.delay_trim[2], 7.0f);
  EXPECT_EQ(std::memcmp(&internals(*delegate).workingState.dsp, &dsp, sizeof dsp), 0);
  EXPECT_TRUE(delegate->analysisViewDirty(AnalysisTabs::overview) &&
              delegate->analysisViewDirty(AnalysisTabs::clarity));
}

// The window as the program shows it: its icon covers none of its text.
TEST_F(MeasuredCommands, ThePositionChoiceWindowShowsAllItsText) {
  measureRoom();
  KESTROVALookAndFeel lookAndFeel;
  juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
  bool painted = false;
  ui->expectAlert("Gain/Delay", "", "Cancel");
  {
    testsupport::AlertProbe probe([&](const ui::Alert& alert) {
      auto window = ui::makeAlertWindow(alert);
      EXPECT_TRUE(testsupport::textsReadable(*window));
      EXPECT_FALSE(testsupport::saveSnapshot(*window, "gain-delay-window").empty());
      painted = true;
    });
    run(C::computeGainsDelaysCommand);
  }
  EXPECT_TRUE(painted);
  juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

TEST_F(MeasuredCommands, CancelOrComparisonChangesNothing) {
  measureRoom();
  const DspParams before = programState().live.dsp;
  expectPositionChoice(1, "Cancel");
  run(C::computeGainsDelaysCommand);
  ui->expectAlertKey("Gain/Delay", "", juce::KeyPress(juce::KeyPress::escapeKey));
  run(C::computeGainsDelaysCommand);
  internals(*delegate).comparisonActive = true;
  run(C::computeGainsDelaysCommand);
  EXPECT_EQ(announced(), (std::vector<int>{3, 2, 3, 2, 3, 2}));
  EXPECT_EQ(std::memcmp(&programState().live.dsp, &before, sizeof before), 0);
}

// Before any calibration the library holds no trims to take (its delays are
// the "not measured" mark): the command asks nothing and changes nothing,
// as with a single loudspeaker.
TEST_F(MeasuredCommands, WithoutCalibrationOrWithOneLoudspeakerNothingIsAsked) {
  startOffline();
  live().nchan_spk = 3;
  ASSERT_EQ(cal_main_buffers()->calibrated, 0);
  const DspParams before = programState().live.dsp;
  EXPECT_TRUE(run(C::computeGainsDelaysCommand));
  EXPECT_EQ(announced(), (std::vector<int>{3, 2}));
  EXPECT_EQ(std::memcmp(&programState().live.dsp, &before, sizeof before), 0);

  delegate.reset();
  measureRoom();
  live().nchan_spk = 1;
  const DspParams measured = programState().live.dsp;
  EXPECT_TRUE(run(C::computeGainsDelaysCommand));
  EXPECT_EQ(announced(), (std::vector<int>{3, 2}));
  EXPECT_EQ(std::memcmp(&programState().live.dsp, &measured, sizeof measured), 0);
  for (const auto& shown : ui->shown()) EXPECT_NE(shown.title, "Gain/Delay");
}

// Test Sweep shows its peak on the subwoofer meter when the sweep's
// loudspeaker is a subwoofer in the working settings: a faint path reads
// "NO SIGNAL !" on the loudspeaker meter and as a level on the other.
TEST_F(MeasuredCommands, TestSweepShowsItsPeakOnTheMeterOfItsLoudspeaker) {
  buildRoom(1);
  addPath(0, 1, 200.0, 0.0001f);
  openProject(1, 2);
  MeasurementComponent page(*delegate);
  ASSERT_EQ(delegate->measurementComponent, &page);
  auto shows = [&](const std::function<bool(const juce::String&)>& match) {
    for (juce::Component* child : page.getChildren())
      if (auto* label = dynamic_cast<juce::Label*>(child); label && match(label->getText())) return true;
    return false;
  };
  for (const bool subwoofer : {false, true}) {
    SCOPED_TRACE(subwoofer ? "subwoofer" : "loudspeaker");
    internals(*delegate).workingState.measurement.spk_test_sweep = 1;
    internals(*delegate).workingState.measurement.subs = subwoofer ? 0x2 : 0x0;
    programState().live.measurement.spk_test_sweep = 1;
    EXPECT_TRUE(run(C::testSweepCommand));
    EXPECT_EQ(shows([](const juce::String& text) { return text == "NO SIGNAL !"; }), !subwoofer);
    EXPECT_EQ(shows([](const juce::String& text) { return text.matchesWildcard("Peak: -?*.? dBfs", false); }),
              subwoofer);
  }
}

}  // namespace
