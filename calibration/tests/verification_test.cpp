// The verification measurement in the fixture project's room, against the
// simulated VOQ08A between the card and the loudspeakers: the dialog, one
// pass over the loudspeakers through the chosen processing, the curves, and
// the ways it ends without them.

#include <algorithm>
#include <cmath>
#include <vector>

#include "CALDelegateInternals.h"
#include "VerificationMeasurementDialog.h"
#include "base/clock.h"
#include "cal_setup.h"
#include "measurement_steps.h"
#include "project_rig.h"
#include "verification_curves.h"

namespace {

// Runs the delegate's verification measurement against a simulated box, sound card and room. A
// test connects, usually opens the fixture project, scripts the dialogs it expects and only then
// calls testMeasurement, which meets those answers while it runs. Results are read from the
// program state, the box's mode log and the card's captured output. The logs are cleared after the
// set-up so that they hold the measurement alone, and on the failing paths the last mode must be
// 0, normal operation.
struct Choice {
  int position;  // microphone position from 0
  bool gainsDelays, equalizer, bassManagement, toneControl;
};

// Looks at direct children only and stops at the first with the name: if that one is not a Child
// the result is null, even if a later one would fit.
template <typename Child>
Child* child(juce::Component& parent, const juce::String& name) {
  for (juce::Component* c : parent.getChildren())
    if (c->getName() == name) return dynamic_cast<Child*>(c);
  return nullptr;
}

class Verification : public ProjectRig {
 protected:
  // Answers the dialog: the choice is made, the microphone stands at the
  // chosen position, and the button is pressed.
  void expectDialog(const Choice& choice, const char* button = "Measure") {
    // The lambda runs when the dialog is shown, after expectDialog has returned. It holds its own
    // copy of the choice because callers pass a temporary that is gone by then.
    ui->expectAlert("Verification Measurement", "", button, [this, choice](juce::Component* content) {
      ASSERT_NE(dynamic_cast<VerificationMeasurementDialog*>(content), nullptr);
      auto* positions = child<juce::ComboBox>(*content, "Microphone Positions");
      ASSERT_NE(positions, nullptr);
      // Item ids start at 1, as a ComboBox uses 0 for no selection: position 1 is id 2.
      positions->setSelectedId(choice.position + 1);
      const std::pair<const char*, bool> toggles[] = {{"Apply Gain/Delay", choice.gainsDelays},
                                                      {"Apply EQs", choice.equalizer},
                                                      {"Apply BMGT and Crossovers", choice.bassManagement},
                                                      {"apply tone control", choice.toneControl}};
      for (const auto& [name, on] : toggles) {
        auto* toggle = child<juce::ToggleButton>(*content, name);
        ASSERT_NE(toggle, nullptr) << name;
        // No listener hears of the change, so the choice takes effect only if the toggles are read
        // when the dialog closes.
        toggle->setToggleState(on, juce::dontSendNotification);
      }
      // Moves the simulated microphone to the position chosen in the list, so that the recording
      // belongs to it.
      room->setPosition(choice.position);
    });
  }

  // The frequencies of the verification curves: the plot axis of a one-
  // microphone set-up of the project with the smoothing's resolution.
  std::vector<float> curveFrequencies() {
    const ProjectState& live = programState().live;
    CalInitParams params = calInitParamsFor(live.measurement, live.main, live.dsp, nullptr, 0);
    params.nmic = 1;
    CalState cal{};
    CalBuffers buffers{};
    EXPECT_EQ(cal_init(&cal, &buffers, &params), 0);
    const AxisSmoothing smoothing = verificationAxisSmoothing(live.main.smoothing);
    cal_setfreqaxis(&cal, smoothing.resolution, smoothing.density, live.main.f_min_Hz, live.main.f_max_Hz);
    // Copied out before cal_free, since the axis belongs to the calibration state.
    std::vector<float> frequencies(cal.axis.freq, cal.axis.freq + cal.axis.count);
    cal_free(&cal, &buffers);
    return frequencies;
  }

  // The card's output that fed the box during the last stream.
  std::vector<float> lastPlayed() {
    const std::vector<sim::OutputCapture> captures = card.captures();
    EXPECT_FALSE(captures.empty());
    const sim::OutputCapture& last = captures.back();
    std::vector<float> left;
    // Samples are interleaved, so stepping by the channel count picks channel 0: with two channels
    // the indices 0, 2, 4 and so on.
    for (size_t i = 0; i < last.samples.size(); i += static_cast<size_t>(last.channels))
      left.push_back(last.samples[i]);
    return left;
  }
};

TEST_F(Verification, WithoutMeasurementDataNothingHappens) {
  connectProgram();
  box.clearLogs();
  EXPECT_FALSE(delegate->testMeasurement());
  EXPECT_TRUE(ui->shown().empty());
  EXPECT_TRUE(box.writeLog().empty());
  EXPECT_EQ(delegate->verificationCurves(), 0);
}

TEST_F(Verification, OfflineItSaysHowToMeasure) {
  connectProgram();
  openFixture();
  goOffline();
  ui->expectAlert("Alert", "To make measurements, restart VOQ Calibration with VOQ connected", "OK");
  EXPECT_FALSE(delegate->testMeasurement());
  EXPECT_EQ(ui->pendingExpectations(), 0u);
}

TEST_F(Verification, CancelPutsTheBoxBackToNormalOperation) {
  connectProgram();
  openFixture();
  // Cancel must discard the toggles set in the dialog; the copy taken here is compared byte for
  // byte afterwards.
  const DspParams mixer = programState().live.dsp;
  box.clearLogs();
  expectDialog({1, true, true, true, true}, "Cancel");
  EXPECT_FALSE(delegate->testMeasurement());
  EXPECT_EQ(modeLog(), std::vector<int>{0});
  EXPECT_EQ(std::memcmp(&programState().live.dsp, &mixer, sizeof mixer), 0);
}

TEST_F(Verification, MeasureAppliesTheChoiceAndMeasuresEachLoudspeakerOnce) {
  connectProgram();
  openFixture();
  ProjectState& live = programState().live;
  // The fractions show how the window is brought to whole milliseconds: -5.7 becomes -5, where
  // rounding to nearest would give -6, and 95.2 becomes 95. That leaves the 100 ms used for the
  // response length below.
  live.time_domain.ir_start_ms = -5.7f;
  live.time_domain.ir_stop_ms = 95.2f;
  live.time_domain.large_ir_offset = 1;
  // Both states start out equal, so the comparison of their DspParams further down shows that the
  // choice reached both.
  internals(*delegate).workingState = live;
  box.clearLogs();
  const size_t streams = card.captures().size();
  expectDialog({1, true, false, false, true});

  ASSERT_TRUE(delegate->testMeasurement());
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(delegate->verificationCurves(), fixture::kLoudspeakers);
  EXPECT_FALSE(delegate->verificationWasBassManaged());
  EXPECT_EQ(card.captures().size(), streams + 1);  // one pass
  EXPECT_EQ(live.dsp.apply_trim, 1);
  EXPECT_EQ(live.dsp.apply_eq, 0);
  EXPECT_EQ(live.dsp.apply_bm, 0);
  EXPECT_EQ(live.dsp.apply_tc, 1);
  EXPECT_EQ(live.overview.mic, 1);
  EXPECT_EQ(live.time_domain.mic, 1);
  // Position 1 is bit 1 of the mask; the other microphones may be included or not.
  EXPECT_EQ(live.main.mic_include & 2u, 2u);
  EXPECT_EQ(live.time_domain.ir_start_ms, -5.0f);
  EXPECT_EQ(live.time_domain.ir_stop_ms, 95.0f);
  EXPECT_EQ(live.time_domain.large_ir_offset, 0);
  EXPECT_EQ(std::memcmp(&internals(*delegate).workingState.dsp, &live.dsp, sizeof(DspParams)), 0);
  EXPECT_TRUE(box.trimEnabled());  // preset 0 processes as chosen

  // Output 0 first, then each loudspeaker's output 0.3 s into the pad before
  // it (counted on played samples), the first again, normal operation last.
  EXPECT_EQ(modeLog(), (std::vector<int>{2, 3, 4, 5, 9, 2, 0}));
  const std::vector<sim::ModeRecord> log = box.modeLog();
  for (int i = 0; i < fixture::kLoudspeakers; ++i) {
    // Entry 0 is the preparation before playback, so the switch made during segment i is entry 1 +
    // i. For the last loudspeaker that is the return to output 0.
    const sim::ModeRecord& change = log[static_cast<size_t>(1 + i)];
    ASSERT_EQ(change.frames.size(), 1u);
    const int64_t point = switchPointSamples(fixture::kSweepLenS, 48000.0f, i, fixture::kSegment);
    // The switch may not come before its point in the played samples, and must follow within
    // kSwitchLagFrames.
    EXPECT_GT(change.frames[0], static_cast<uint64_t>(point)) << i;
    EXPECT_LT(change.frames[0], static_cast<uint64_t>(point + kSwitchLagFrames)) << i;
  }

  // 100 ms of response at 48 kHz is 4800 samples, thinned four to one.
  EXPECT_EQ(programState().verificationTimeLength, 1200);
  for (int s = 0; s < fixture::kLoudspeakers; ++s)
    EXPECT_EQ(programState().verificationPointCount[s], static_cast<int>(curveFrequencies().size())) << s;
}

// The box's trim of loudspeaker 2 at -6 dB is in its curve only when the
// verification switches gains and delays on.
TEST_F(Verification, GainsAndDelaysBringTheBoxesTrimIntoTheCurve) {
  connectProgram();
  openFixture();
  ASSERT_EQ(voq_set_output_gain(programState().deviceHandle, 2, -6.0f), VOQ_OK);
  std::vector<std::vector<float>> curves;
  // The order matters below: curves[0] has the trim and curves[1] does not, so their difference is
  // 0 - (-6) = +6 dB.
  for (bool trim : {true, false}) {
    expectDialog({0, trim, false, false, false});
    ASSERT_TRUE(delegate->testMeasurement());
    curves.emplace_back(programState().verificationFreqCurves[2],
                        programState().verificationFreqCurves[2] + programState().verificationPointCount[2]);
  }
  const std::vector<float> frequencies = curveFrequencies();
  // Equal sizes make index i stand for the same frequency in the axis and in the curve.
  ASSERT_EQ(frequencies.size(), curves[0].size());
  int compared = 0;
  for (size_t i = 0; i < frequencies.size(); ++i) {
    if (frequencies[i] < 200.0f || frequencies[i] > 10000.0f) continue;
    EXPECT_NEAR(curves[1][i] - curves[0][i], 6.0, 0.3) << frequencies[i] << " Hz";
    ++compared;
  }
  // Guards against a band that leaves out nearly every point, which would let the loop pass
  // without comparing anything.
  EXPECT_GT(compared, 20);
}

TEST_F(Verification, BassManagementLeavesSubwoofersAndCopiesSilent) {
  connectProgram();
  openFixture();
  expectDialog({0, false, false, true, false});
  ASSERT_TRUE(delegate->testMeasurement());
  EXPECT_TRUE(delegate->verificationWasBassManaged());
  const std::vector<float> played = lastPlayed();
  ASSERT_GE(played.size(), size_t{fixture::kLoudspeakers} * fixture::kSegment);
  for (int s = 0; s < fixture::kLoudspeakers; ++s) {
    // Loudspeaker s plays in segment s, from sample s * kSegment; the size check above keeps these
    // iterators inside the capture.
    const auto begin = played.begin() + static_cast<ptrdiff_t>(s) * fixture::kSegment;
    // Compares magnitudes, so a negative peak counts too: of 0.3 and -0.5 it finds -0.5, and the
    // outer fabs makes that 0.5.
    const float peak = std::fabs(*std::max_element(
        begin, begin + fixture::kSegment, [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
    if (s == fixture::kSubwoofer || s == fixture::kCopyTarget)
      EXPECT_EQ(peak, 0.0f) << s;
    else
      EXPECT_GT(peak, 0.1f) << s;
  }
}

// Set-up results are looked at: with the main stream still open (a test
// signal that did not stop) nothing is started and nothing is reported.
TEST_F(Verification, APlaybackThatCannotBeSetUpEndsWithoutCurves) {
  connectProgram();
  openFixture();
  PlayrecState& stream = *playrec_main_state();
  const std::vector<float> silence(4800, 0.0f);
  ASSERT_EQ(playrec_setup_playback_from_buffer(&stream, silence.data(), 4800, 1, 48000.0f, 0.0f), 0);
  stream.callback = playrec_callback;
  stream.input_device = stream.output_device = 0;
  {
    const base::ClockParticipant taking;
    ASSERT_EQ(playrec_start(&stream, 0, 0), 0);
  }
  internals(*delegate).bufferPlaying = true;  // the rescan leaves the card alone
  // Counted after the silent stream has started, so an equal count at the end means the
  // verification opened none of its own.
  const size_t streams = card.captures().size();
  box.clearLogs();
  expectDialog({0, true, true, false, false});
  ui->expectAlert("ERROR!", "playrec_setup_playback_from_buffer()", "OK");
  EXPECT_FALSE(delegate->testMeasurement());
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(delegate->verificationCurves(), 0);
  EXPECT_EQ(card.captures().size(), streams);
  EXPECT_EQ(modeLog().back(), 0);
  // The flag and the stream were set by hand, so the test takes both back before the rig is torn
  // down.
  internals(*delegate).bufferPlaying = false;
  playrec_stop(&stream);
}

TEST_F(Verification, ASoundCardThatDoesNotStartEndsWithoutCurves) {
  connectProgram();
  openFixture();
  box.clearLogs();
  card.failNext(sim::SoundCardCall::StartStream, paInternalError);
  expectDialog({0, true, true, false, false});
  ui->expectAlert("ERROR!", "Failed to start soundcard:\n\n" + juce::String(Pa_GetErrorText(paInternalError)),
                  "OK");
  EXPECT_FALSE(delegate->testMeasurement());
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(delegate->verificationCurves(), 0);
  // The box had already been switched to output 0 when the card failed, so it has to be put back
  // to normal operation.
  EXPECT_EQ(modeLog(), (std::vector<int>{2, 0}));
}

// A switch the box does not take measured the wrong loudspeakers: after the
// device-error dialog the verification ends without curves.
TEST_F(Verification, AFailedModeSwitchEndsWithoutCurves) {
  connectProgram();
  openFixture();
  box.clearLogs();
  box.injectFault([] {
    sim::Fault fault = sim::Fault::onAddress(sim::FaultKind::FailedWrite, 0, 4);
    fault.from = 2;  // the first switch after the preparation
    // Only one write fails, so the later switch to normal operation still gets through and the
    // device stays connected.
    fault.times = 1;
    return fault;
  }());
  expectDialog({0, true, true, false, false});
  ui->expectAlert("An error occurred while communicating with VOQ.\n", "*", "Retry");
  EXPECT_FALSE(delegate->testMeasurement());
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(delegate->verificationCurves(), 0);
  EXPECT_TRUE(programState().connected());
  EXPECT_EQ(modeLog().back(), 0);
}

TEST_F(Verification, TheDialogOpensOnTheApplyFlagsAndTheFirstPosition) {
  connectProgram();
  openFixture();
  DspParams& working = internals(*delegate).workingState.dsp;
  // Alternating values in the working state make a swap of two neighbouring toggles show up.
  working.apply_trim = 1;
  working.apply_eq = 0;
  working.apply_bm = 1;
  working.apply_tc = 0;
  ui->expectAlert("Verification Measurement", "", "Cancel", [](juce::Component* content) {
    auto* dialog = dynamic_cast<VerificationMeasurementDialog*>(content);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getBounds(), juce::Rectangle<int>(0, 0, 520, 156));
    EXPECT_TRUE(dialog->getGainsDelaysToggle().getToggleState());
    EXPECT_FALSE(dialog->getEqualizerToggle().getToggleState());
    EXPECT_TRUE(dialog->getBassManagementToggle().getToggleState());
    EXPECT_FALSE(dialog->getToneControlToggle().getToggleState());
    // The last toggle ends at 296 + 224 = 520 and 132 + 24 = 156, exactly the dialog's lower right
    // corner.
    EXPECT_EQ(dialog->getToneControlToggle().getBounds(), juce::Rectangle<int>(296, 132, 224, 24));
    juce::ComboBox& positions = dialog->getPositionList();
    ASSERT_EQ(positions.getNumItems(), programState().live.measurement.nchan_mic);
    for (int m = 0; m < positions.getNumItems(); ++m) {
      EXPECT_EQ(positions.getItemId(m), m + 1);
      EXPECT_EQ(positions.getItemText(m), juce::String(programState().live.measurement.names_mic[m]));
    }
    // Id 1 is position 0, whatever was measured before.
    EXPECT_EQ(positions.getSelectedId(), 1);
  });
  EXPECT_FALSE(delegate->testMeasurement());
  ASSERT_FALSE(ui->shown().empty());
  EXPECT_TRUE(ui->shown().back().disabledButtons.isEmpty());
}

TEST_F(Verification, WithoutMicrophonePositionsMeasureIsDisabled) {
  connectProgram();
  openFixture();
  // Cleared in the live and the working state alike, so that neither still offers a position.
  programState().live.measurement.nchan_mic = 0;
  internals(*delegate).workingState.measurement.nchan_mic = 0;
  box.clearLogs();
  ui->expectAlert("Verification Measurement", "", "Cancel");
  EXPECT_FALSE(delegate->testMeasurement());
  ASSERT_FALSE(ui->shown().empty());
  // Compares the whole list: Measure is disabled and Cancel, which the script presses, is not.
  EXPECT_EQ(ui->shown().back().disabledButtons, juce::StringArray("Measure"));
  EXPECT_EQ(modeLog(), std::vector<int>{0});
  EXPECT_EQ(delegate->verificationCurves(), 0);
}

}  // namespace
