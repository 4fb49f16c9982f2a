// The verification measurement: every loudspeaker measured once at one
// microphone position through the processing the user switches on, into a
// temporary calibration-library set-up whose curves the analysis views lay
// over the measurement.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "CALDelegate.h"
#include "CALDelegateInternals.h"
#include "CALProgramState.h"
#include "MeasurementSupport.h"
#include "ProgramWindows.h"
#include "base/clock.h"
#include "cal_setup.h"
#include "measurement_steps.h"
#include "time_plot.h"
#include "ui/services.h"
#include "verification_curves.h"
#include "voq.h"

namespace {

// Each round of the polling loop sleeps this long, so a due loudspeaker switch, the end of the
// stream or a cancel is noticed about 10 ms late at worst, plus the time the round itself takes.
constexpr int kVerificationPollMs = 10;

using controllersupport::fatal;

// Plays the segments and steps the box to the next loudspeaker 0.3 s into
// each pad, counted on the played samples; a switch the box does not take
// stops the stream and ends the task.
struct VerificationSweepTask final : ui::ProgressTask {
  // Holds references to the stream and the settings, so both must outlive the task. The segment
  // length and preroll are copied.
  VerificationSweepTask(PlayrecState& s, const MeasurementSettings& settings, int32_t segmentSamples,
                        int32_t preroll)
      : ProgressTask("Measuring...", true, true),
        stream(s),
        m(settings),
        segment(segmentSamples),
        prerollFrames(preroll) {}

  void run() override {
    const base::ClockParticipant takingPart;
    startError = playrec_start(&stream, 0, prerollFrames);
    if (startError != 0) return;
    const int32_t speakers = m.nchan_spk;
    // Progress is measured against the nominal length of all sweeps and pads. With 8 loudspeakers,
    // a 2 s sweep, a 0.5 s pad and 48000 Hz this is 960000 samples, so play position 240000 shows
    // as 0.25.
    const double total =
        std::trunc(static_cast<double>(speakers) * (double{m.sweep_len_s} + m.sweep_pad_s) * m.sfreq_Hz);
    int32_t switches = 0;
    for (;;) {
      base_sleep_ms(kVerificationPollMs);
      if (stream.done.load()) return;
      // The count of switches already made selects the next switch point, so each point fires
      // once. At most one switch happens per round.
      if (programState().connected() &&
          stream.play_pos.load() > switchPointSamples(m.sweep_len_s, m.sfreq_Hz, switches, segment)) {
        // The box already stands on loudspeaker 0 when the sweep starts, so the first switch goes
        // to 1. With 3 loudspeakers the order is 1, 2 and then 0, which keeps the index into
        // chmap_spk in range after the last one.
        const int32_t next = switches < speakers - 1 ? switches + 1 : 0;
        ++switches;
        if (controllersupport::writeMeasurementMode(controllersupport::routingMode(m.chmap_spk[next])) !=
            VOQ_OK) {
          playrec_stop(&stream);
          std::fprintf(stderr, "%s: Error when setting VOQ measurement mode!\n",
                       controllersupport::programName().toRawUTF8());
          switchFailed = true;
          return;
        }
      }
      // A cancel only leaves the loop here; the stream is stopped by measure() once the thread has
      // ended.
      if (threadShouldExit()) return;
      // Until the counted preroll frames reach their target, -1 is passed instead of a fraction,
      // since no sweep has been played yet.
      const bool preroll =
          static_cast<uint64_t>(stream.preroll_count.load()) < static_cast<uint64_t>(stream.preroll_frames);
      setProgress(preroll ? -1.0 : static_cast<double>(stream.play_pos.load()) / total);
    }
  }

  PlayrecState& stream;
  const MeasurementSettings& m;
  const int32_t segment;
  const int32_t prerollFrames;
  // The result of playrec_start(), 0 on success. measure() reads it and switchFailed only after
  // the thread has ended.
  int32_t startError = 0;
  bool switchFailed = false;
};

// The temporary calibration-library pair, released at the end.
struct TemporarySetUp {
  TemporarySetUp() = default;
  ~TemporarySetUp() { cal_free(&state, &buffers); }
  // A copy would hold the same library buffers, and both destructors would release them.
  TemporarySetUp(const TemporarySetUp&) = delete;
  TemporarySetUp& operator=(const TemporarySetUp&) = delete;
  // Both members start value-initialised because the destructor hands them to cal_free() even when
  // run() returns before cal_init() was reached.
  CalState state{};
  CalBuffers buffers{};
};

// Carries out one verification from start to end. run() checks the preconditions, lets the user
// choose the processing, routes the box to the first loudspeaker and calls measure(), which plays
// the sweeps and passes the recording to analyse(). The choices and the resulting curves are
// written to the shared program state; the library set-up and the excitation last only as long as
// this object.
class Verification {
 public:
  explicit Verification(CALDelegate& d) : delegate(d), state(programState()) {}

  bool run() {
    // Cleared before any check, so a run that is refused, cancelled or fails leaves no curves of
    // an earlier run counted as valid. analyse() sets it again.
    internals(delegate).verificationCurveCount = 0;
    delegate.rescanSoundDevices(delegate.testSignalPlays() || delegate.bufferPlays(),
                                internals(delegate).workingState);
    controllersupport::refreshMeasurementPage(delegate);
    const MeasurementSettings& m = state.live.measurement;
    // Goes on only when measurement data exists and the settings have spk_each_position at 1 and
    // mic_each_position at 0; otherwise it returns without a message.
    if (state.measurementData.empty() || m.spk_each_position != 1 || m.mic_each_position != 0) return false;
    if (delegate.testSignalPlays()) delegate.stopNoise(false);
    if (!state.connected()) {
      controllersupport::showOfflineAlert();
      return false;
    }
    if (!chooseProcessing()) {
      controllersupport::setMeasurementModeRetrying(delegate, controllersupport::kNormalOperation);
      return false;
    }
    // The sweep task switches only from the second loudspeaker onwards, so the first must be
    // routed before playback starts.
    controllersupport::setMeasurementModeRetrying(delegate, controllersupport::routingMode(m.chmap_spk[0]));
    // Asked again because the dialog and the mode change lie between this and the earlier check.
    if (delegate.testSignalPlays()) delegate.stopNoise(false);
    const bool measured = measure();
    // Normal operation is restored whether or not the measurement succeeded. The stream buffers
    // are freed only now because analyse() reads the recording straight from them.
    controllersupport::setMeasurementModeRetrying(delegate, controllersupport::kNormalOperation);
    stopAndFreeBuffers(*playrec_main_state());
    return measured;
  }

 private:
  // The dialog; false for "Cancel". The choices go into the live project
  // and the working copy.
  bool chooseProcessing() {
    ProgramWindows* windows = getProgramWindows();
    // Without a windows object the choice is empty and counts as a cancel.
    const auto choice =
        windows ? windows->chooseVerification(internals(delegate).workingState) : std::nullopt;
    if (!choice) return false;
    const int position = choice->position;
    // Rejected before anything is written, so the live project stays unchanged. The position is
    // also used as a shift count below.
    if (position < 0 || position >= PROJECT_MAX_MICS) return false;

    ProjectState& live = state.live;
    live.dsp.apply_trim = choice->gainsDelays ? 1 : 0;
    live.dsp.apply_eq = choice->equalizer ? 1 : 0;
    live.dsp.apply_bm = choice->bassManagement ? 1 : 0;
    live.dsp.apply_tc = choice->toneControl ? 1 : 0;
    live.overview.mic = live.time_domain.mic = position;
    // Adds the chosen microphone and keeps those already included: position 3 sets the bit with
    // value 8.
    live.main.mic_include |= uint64_t{1} << position;
    live.main.apply_bm_xo = 0;
    TimeDomainSettings& view = live.time_domain;
    // Fractions are cut towards zero, so 20.9 becomes 20 and -2.7 becomes -2.
    view.ir_start_ms = std::trunc(view.ir_start_ms);
    view.ir_stop_ms = std::trunc(view.ir_stop_ms);
    view.ir_filter_Hz = std::trunc(view.ir_filter_Hz);
    view.ir_filter_oct = std::trunc(view.ir_filter_oct);
    view.large_ir_offset = 0;
    // The whole working copy is replaced by the live project, and listeners are told only once the
    // two agree.
    internals(delegate).workingState = live;
    delegate.notifyListeners(CALDelegate::mixerChanged);
    return true;
  }

  // Steps 7 to 18: the temporary set-up, one pass over the loudspeakers and
  // the curves; false when the sound card or the box failed or the user
  // cancelled.
  bool measure() {
    const ProjectState& live = state.live;
    const MeasurementSettings& m = live.measurement;
    CalInitParams params = calInitParamsFor(m, live.main, live.dsp, nullptr, 0);
    // Everything is recorded at one position, so the temporary set-up has a single microphone,
    // index 0, whatever position the user chose.
    params.nmic = 1;
    if (const int result = cal_init(&library.state, &library.buffers, &params); result != 0) {
      std::fprintf(stderr, "%s: Could not initialize CAL library, %d\n",
                   controllersupport::programName().toRawUTF8(), result);
      std::exit(result);
    }
    const CalState& cal = library.state;
    // analyse() gives each loudspeaker a slot of this many samples for its time curve, so longer
    // responses are refused before anything is played.
    if (cal.ir_len > CAL_RESPONSE_SLOT_SAMPLES) {
      controllersupport::showError("The impulse responses are too long: at most " +
                                   juce::String(CAL_RESPONSE_SLOT_SAMPLES) + " samples can be kept.");
      return false;
    }
    const int32_t speakers = cal.nspk;
    const int32_t segment = cal.segment_len;
    buildExcitation(speakers, segment);

    PlayrecState& stream = *playrec_main_state();
    if (playrec_setup_playback_from_buffer(&stream, excitation.data(), int64_t{speakers} * segment, 1,
                                           m.sfreq_Hz, m.gain_out_dB) != 0) {
      controllersupport::showError("playrec_setup_playback_from_buffer()");
      return false;
    }
    if (playrec_setup_recording(-1, 1, m.input_offset, 0, m.sfreq_Hz) != 0) {
      controllersupport::showError("playrec_setup_recording()");
      return false;
    }
    stream.callback = playrec_callback;
    stream.input_device = m.input_device_index;
    stream.output_device = m.output_device_index;
    const DspParams& mixer = live.dsp;
    // The dialog's four choices go to the box before the first sweep. apply_kestrova is not among
    // them and is sent as the project has it.
    voq_set_preset_flags(state.deviceHandle, 0, mixer.apply_bm, mixer.apply_eq, mixer.apply_trim,
                         mixer.apply_kestrova, mixer.apply_tc, 0);

    bool completed, switchFailed;
    int32_t startError;
    {
      // The preroll is the wait time in frames: 0.5 s at 48000 Hz gives 24000. The inner scope
      // ends the task before its results are judged, so they are copied out first.
      VerificationSweepTask task(stream, m, segment, static_cast<int32_t>(m.wait * m.sfreq_Hz));
      completed = task.runThread(juce::Thread::Priority::normal);
      switchFailed = task.switchFailed;
      startError = task.startError;
    }
    // Needed on every path, as a cancelled task returns with the stream still running.
    playrec_stop(&stream);
    // Start and switch failures are tested before the cancel because each has its own message,
    // while a cancel returns silently.
    if (startError != 0) {
      controllersupport::showStartFailure(stream, startError);
      return false;
    }
    if (switchFailed) {
      delegate.showDeviceError();
      return false;
    }
    if (!completed) return false;
    analyse(stream.rec_buffer, speakers, segment);
    return true;
  }

  // One segment per loudspeaker: the sweep through its excitation filter,
  // silent where bass management leaves it out.
  void buildExcitation(int32_t speakers, int32_t segment) {
    const MeasurementSettings& m = state.live.measurement;
    const bool bassManaged = state.live.dsp.apply_bm != 0;
    const float* sweep = library.buffers.excitation;
    excitation.assign(static_cast<size_t>(speakers) * segment, 0.0f);
    std::vector<float> filtered(sweep, sweep + segment);
    for (int32_t s = 0; s < speakers; ++s) {
      // The filter works in place, so each loudspeaker starts from a fresh copy of the sweep;
      // otherwise the filters would pile up from one to the next.
      std::copy(sweep, sweep + segment, filtered.begin());
      controllersupport::filterExcitation(s, filtered.data(), segment);
      const float gain = verificationExcitationGain(m, s, bassManaged);
      // Segment s always belongs to loudspeaker s, even when its gain is 0, which keeps playback,
      // switching and analysis aligned. With segments of 120000 samples, loudspeaker 2 starts at
      // 240000.
      float* target = excitation.data() + static_cast<size_t>(s) * segment;
      std::transform(filtered.begin(), filtered.end(), target, [gain](float x) { return x * gain; });
    }
  }

  void analyse(const float* recorded, int32_t speakers, int32_t segment) {
    const ProjectState& live = state.live;
    const MeasurementSettings& m = live.measurement;
    CalState* cal = &library.state;
    CalBuffers* buffers = &library.buffers;
    // The library's plain sweep is handed in as the reference, without the filter and gain that
    // buildExcitation() applied to the played signal.
    std::vector<float> sweep(buffers->excitation, buffers->excitation + segment);
    for (int32_t s = 0; s < speakers; ++s) {
      const float* recording = recorded + static_cast<size_t>(s) * segment;
      if (controllersupport::submitRecording(cal, buffers, m, s, 0, sweep.data(), recording) != 0)
        fatal("Error when submitting the responses!", -1);
    }
    // run() lets only spk_each_position 1 through, which gives mode 1. Truncating and calibrating
    // need all responses submitted first and share this mode.
    const int32_t mode = m.spk_each_position != 0 ? 1 : 2;
    if (cal_truncaterirs(cal, mode, ~uint64_t{0}, 0, 0, buffers) != 0)
      fatal("Error when truncating RIRs!", -1);
    if (cal_calibrate(cal, buffers, mode) != 0) fatal("Error when calibrating delays and gains!", -1);

    const MainSettings& main = live.main;
    const AxisSmoothing smoothing = verificationAxisSmoothing(main.smoothing);
    // Must precede the plots: the axis sets how many points each frequency curve has.
    cal_setfreqaxis(cal, smoothing.resolution, smoothing.density, main.f_min_Hz, main.f_max_Hz);
    for (int32_t s = 0; s < speakers; ++s) {
      state.verificationOffsets[s] = 0.0f;
      state.verificationPointCount[s] = cal->axis.count;
      float* curve = state.verificationFreqCurves[s];
      // The mask selects one loudspeaker, so s = 3 passes 8. The window is given as length and
      // start: -5 to 200 ms becomes 205 and -5.
      if (cal_plot(cal, buffers, 0, uint64_t{1} << s, 1, m.subs, main.ir_stop_ms - main.ir_start_ms,
                   main.ir_start_ms, main.normalize_dB, 0.0f, 0.0f, 0.0f, -1, CAL_PLOT_FREQ, curve) != 0)
        fatal("Error in cal_freq_plot!", -1);
      // Converts power to decibels, 0.01 becoming -20 dB. The floor keeps zero from giving minus
      // infinity and limits the curve to -200 dB.
      for (int32_t i = 0; i < cal->axis.count; ++i) curve[i] = 10.0f * std::log10(std::max(curve[i], 1e-20f));
    }
    internals(delegate).verificationCurveCount = speakers;
    // Kept with the curves, since the live setting can change after the measurement.
    internals(delegate).verificationBassManaged = live.dsp.apply_bm != 0;

    const TimeDomainSettings& view = live.time_domain;
    const int32_t length = timeCurveLength(cal->fs, view.ir_stop_ms - view.ir_start_ms, cal->ir_len);
    // Sized for the maximum number of loudspeakers, so slot offsets do not depend on how many were
    // measured; unused slots stay zero.
    state.verificationTimeCurves.assign(static_cast<size_t>(PROJECT_MAX_SPEAKERS) * CAL_RESPONSE_SLOT_SAMPLES,
                                        0.0f);
    int32_t kept = length;
    for (int32_t s = 0; s < speakers; ++s) {
      float* curve = state.verificationTimeCurves.data() + static_cast<size_t>(s) * CAL_RESPONSE_SLOT_SAMPLES;
      if (cal_plot(cal, buffers, 0, uint64_t{1} << s, 1, m.subs, view.ir_stop_ms - view.ir_start_ms,
                   view.ir_start_ms, main.normalize_dB, static_cast<float>(view.ir_filter), view.ir_filter_Hz,
                   view.ir_filter_oct, -1, CAL_PLOT_TIME, curve) != 0)
        fatal("Error in cal_time_plot!", -1);
      // Thins the curve within its own slot. The count from the last loudspeaker is stored below
      // as the one length for all time curves.
      kept = thinToPeaks(curve, length, peakThinningFactor(length));
    }
    state.verificationTimeLength = kept;
  }

  CALDelegate& delegate;
  CALProgramState& state;
  TemporarySetUp library;
  // Playback is set up from this buffer's pointer, so it is a member that outlives the stream's
  // use of it in run().
  std::vector<float> excitation;
};

}  // namespace

// Returns true only when the sweeps were completed and the curves stored.
bool CALDelegate::testMeasurement() { return Verification(*this).run(); }

// The returned pointer leads into the program state, where the next verification overwrites it.
// The speaker index is used directly, so the caller must pass one within the stored curves; only
// the point count is clamped.
const float* CALDelegate::verificationFreqCurve(int speaker, int* points) const {
  const CALProgramState& state = programState();
  *points = juce::jlimit(0, static_cast<int>(CAL_AXIS_MAX_POINTS), state.verificationPointCount[speaker]);
  return state.verificationFreqCurves[speaker];
}
