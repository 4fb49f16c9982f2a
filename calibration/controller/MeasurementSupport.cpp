/*
 * Puts the box into a measurement state and back, and feeds recordings to the calibration library.
 * prepareDevice and restoreDevice mirror each other: both send the pass cells, the sub overhead
 * and the measurement mode from the live project, and after a communication failure both start
 * their whole sequence again. submitRecording relies on filterExcitation to shape the sweep as the
 * loudspeaker played it. The project, the device handle and the filter state are shared through
 * the one CALProgramState.
 */
#include "MeasurementSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CALProgramState.h"
#include "MeasurementPage.h"
#include "eq_cells.h"
#include "eq_types.h"
#include "ui/services.h"
#include "voq.h"

namespace controllersupport {

namespace {

constexpr int kDeviceCellsPerOutput = 10;

// A refusal of the device library (a positive result) is reported and not
// retried; transport failures (negative) go to the device-error dialog.
bool communicationFailed(int result) { return result < 0; }

// Sends the low- and high-pass cells among the first ten of each live
// loudspeaker, as Off or with their own types; stops at the first
// communication failure.
int sendPassCells(bool asOff) {
  CALProgramState& state = programState();
  const MeasurementSettings& m = state.live.measurement;
  // The count comes from the project, so it is limited before it serves as an index bound; zero or
  // a negative count sends nothing.
  const int speakers = juce::jlimit(0, static_cast<int>(PROJECT_MAX_SPEAKERS), static_cast<int>(m.nchan_spk));
  for (int i = 0; i < speakers; ++i) {
    for (int j = 0; j < kDeviceCellsPerOutput; ++j) {
      const EqCell& cell = state.live.dsp.eq_cells[i][j];
      if (!isPassEqType(cell.type)) continue;
      // Off replaces only the type. Frequency, gain and Q still go out, and the live cell is not
      // touched, so a later call with asOff false can send the cell again.
      voq_eq_cell sent{asOff ? 0 : deviceEqType(cell.type), cell.freq, cell.gain, cell.qfct};
      voq_clamp_eq_cell(&sent, &sent);
      // The cell is looked up by project loudspeaker i but written to the box output that
      // chmap_spk assigns to it; the two numbers can differ.
      const int result = voq_set_eq_cell(state.deviceHandle, &sent, static_cast<unsigned>(m.chmap_spk[i]),
                                         static_cast<unsigned>(j));
      // A negative result leaves at once so that the caller can show the dialog and begin again. A
      // positive one is only logged, and the remaining cells are still sent.
      if (communicationFailed(result)) return result;
      if (result != VOQ_OK)
        std::fprintf(stderr, "Warning: EQ %d of channel %d was refused by VOQ (%d).\n", j, m.chmap_spk[i],
                     result);
    }
  }
  return VOQ_OK;
}

// Preparing and restoring use this same test, so the overhead is written back under the condition
// under which it was changed. That holds as long as neither live value is edited in between.
bool subOverheadsDiffer() {
  const ProjectState& live = programState().live;
  return live.measurement.sub_overhead_dB != live.dsp.sub_overhead_dB;
}

}  // namespace

void showError(const juce::String& message) { ui::showMessage(ui::Icon::info, "ERROR!", message, "OK"); }

void showStartFailure(const PlayrecState& stream, int32_t code) {
  showError("Failed to start soundcard:\n\n" + juce::String(playrec_start_error_text(&stream, code)));
}

void showOfflineAlert() {
  ui::showMessage(ui::Icon::info, "Alert",
                  "To make measurements, restart " + programName() + " with VOQ connected", "OK");
}

juce::String programName() {
  // Without a JUCE application object the fixed name is used, so fatal() has a name to print even
  // then.
  if (auto* application = juce::JUCEApplicationBase::getInstance()) return application->getApplicationName();
  return "VOQ Calibration";
}

juce::String titleWithoutProjectFile(bool connected) {
  return connected ? programName() : programName() + " - offline";
}

void fatal(const char* what, int code) {
  std::fprintf(stderr, "%s: %s\n", programName().toRawUTF8(), what);
  std::exit(code);
}

void noteNewMeasurementData() {
  CALProgramState& state = programState();
  // Counting on from the larger serial avoids meeting the saved one again: with 3 current and 5
  // saved the result is 6, whereas a plain increment would give 4 and then 5.
  state.measurementSerial = std::max(state.measurementSerial, state.savedMeasurementSerial) + 1;
}

void refreshMeasurementPage(CALDelegate& delegate) {
  // With no page attached the refresh is simply dropped.
  if (delegate.measurementComponent) delegate.measurementComponent->updateGUI();
}

void showPeakLevel(CALDelegate& delegate, int meterKind, float peakDbfs) {
  if (delegate.measurementComponent) delegate.measurementComponent->showPeakLevel(meterKind, peakDbfs);
}

void filterExcitation(int speaker, float* samples, int64_t count) {
  CALProgramState& state = programState();
  // Each call starts from a zeroed state, so the result does not depend on earlier sweeps. The
  // count is narrowed to int for the library and must fit one.
  BiquadState filterState{};
  kv_biquad_run(&state.excitationFilters[speaker], &filterState, samples, samples, static_cast<int>(count));
  // The whole record is cleared first, so nothing old remains behind the part that the copy fills.
  std::memset(state.excitationFilterState, 0, sizeof state.excitationFilterState);
  std::memcpy(state.excitationFilterState, &filterState, sizeof filterState);
}

int submitRecording(CalState* cal, CalBuffers* buffers, const MeasurementSettings& m, int speaker, int mic,
                    float* sweep, const float* recording) {
  const int32_t segment = cal->segment_len;
  const bool filtered = m.low_cut_spk_Hz[speaker] > 0.0f;
  if (filtered) filterExcitation(speaker, sweep, segment);
  // With a loudspeaker gain of -10 dB, a sweep gain of -20 dB and a microphone gain of 30 dB the
  // level is -60 dB.
  const float levelDb = m.gain_spk_dB[speaker] + m.gain_sweep_dB - m.gain_mic_dB[mic];
  const int result = filtered ? cal_submitresponses(cal, buffers, buffers->excitation, sweep, recording,
                                                    segment, levelDb, mic, speaker, m.mic_cal_on)
                              : cal_submitresponses(cal, buffers, sweep, nullptr, recording, segment, levelDb,
                                                    mic, speaker, m.mic_cal_on);
  // filterExcitation overwrote the sweep in place. Without this copy the next submission with the
  // same buffer would filter an already filtered sweep.
  if (filtered) std::copy(buffers->excitation, buffers->excitation + segment, sweep);
  return result;
}

int writeMeasurementMode(int mode) { return voq_set_measurement_mode(programState().deviceHandle, mode, 0); }

void setMeasurementModeRetrying(CALDelegate& delegate, int mode) {
  // A positive refusal ends the loop too; only negative results bring up the dialog and another
  // try.
  while (programState().connected() && communicationFailed(writeMeasurementMode(mode)))
    delegate.showDeviceError();
}

void prepareDevice(CALDelegate& delegate, int32_t output) {
  delegate.bypassDeviceProcessing();
  CALProgramState& state = programState();
  while (state.connected()) {
    int result = sendPassCells(true);
    if (result == VOQ_OK && subOverheadsDiffer())
      result = voq_set_sub_overhead(state.deviceHandle, state.live.measurement.sub_overhead_dB);
    // The routing comes last, after the pass cells have gone out as Off.
    if (result == VOQ_OK) result = writeMeasurementMode(routingMode(output));
    if (!communicationFailed(result)) return;
    // The dialog may have reopened the box, so the next turn sends everything from the first cell
    // again instead of resuming where it failed.
    delegate.showDeviceError();
  }
}

void restoreDevice(CALDelegate& delegate) {
  CALProgramState& state = programState();
  while (state.connected()) {
    // The routing to a single output is ended before the pass cells get their own types back.
    int result = writeMeasurementMode(kNormalOperation);
    const DspParams& mixer = state.live.dsp;
    voq_set_preset_flags(state.deviceHandle, 0, mixer.apply_bm, mixer.apply_eq, mixer.apply_trim,
                         mixer.apply_kestrova, mixer.apply_tc, 0);
    if (result == VOQ_OK) result = sendPassCells(false);
    if (result == VOQ_OK && subOverheadsDiffer())
      result = voq_set_sub_overhead(state.deviceHandle, mixer.sub_overhead_dB);
    if (!communicationFailed(result)) return;
    delegate.showDeviceError();
  }
}

}  // namespace controllersupport
