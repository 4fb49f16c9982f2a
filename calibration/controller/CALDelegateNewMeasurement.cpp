// The multi-position measurement: one sweep segment per loudspeaker, played
// through the box while its measurement mode steps from loudspeaker to
// loudspeaker, recorded at one microphone position after the other. The
// recordings go into a buffer of the measurement's own, which the project
// takes over only when every step is stored: a measurement that ends by
// abort or failure leaves the project as it was.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "CALDelegate.h"
#include "CALDelegateInternals.h"
#include "CALProgramState.h"
#include "MeasurementSupport.h"
#include "base/clock.h"
#include "measurement_steps.h"
#include "ui/services.h"

namespace {

constexpr int kPositionMeterKind = 11;
constexpr int kStepPollMs = 10;
constexpr float kHeadroomBelowPeakDb = 3.0f;

// What the task needs to step the box through the loudspeakers.
struct Routing {
  const int32_t* channels;  // device output of each played segment
  int32_t count;
  bool twoPasses;  // drift correction plays the excitation twice
  float sweepLenS;
  float sampleRateHz;
  int32_t segment;
};

// Plays and records one step, switching the box to the next loudspeaker 0.3 s
// into each pad; a switch the box does not take ends the task and marks it.
// The task starts the stream itself once it takes part in the passing of
// time, so the audio never runs ahead of its polls.
struct MeasurementStepTask final : ui::ProgressTask {
  MeasurementStepTask(PlayrecState& s, const Routing& r, int32_t preroll)
      : ProgressTask("Measuring...", true, true), stream(s), routing(r), prerollFrames(preroll) {}

  void run() override {
    const base::ClockParticipant takingPart;
    startError = playrec_start(&stream, 0, prerollFrames);
    if (startError != 0) return;
    int32_t switches = 0;
    for (;;) {
      base_sleep_ms(kStepPollMs);
      if (stream.done.load()) return;
      if (programState().connected() &&
          stream.rec_pos.load() >
              switchPointSamples(routing.sweepLenS, routing.sampleRateHz, switches, routing.segment)) {
        const int32_t channel = switchChannel(routing.channels, routing.count, switches, routing.twoPasses);
        ++switches;
        if (!route(channel)) return;
      }
      if (threadShouldExit()) {
        if (programState().connected()) route(routing.channels[0]);
        return;
      }
      setProgress(measuringProgress(stream));
    }
  }

  bool route(int32_t channel) {
    if (controllersupport::writeMeasurementMode(controllersupport::routingMode(channel)) == 0) return true;
    std::fprintf(stderr, "%s: Error when setting VOQ measurement mode!\n",
                 controllersupport::programName().toRawUTF8());
    switchFailed = true;
    return false;
  }

  PlayrecState& stream;
  const Routing& routing;
  const int32_t prerollFrames;
  int32_t startError = 0;
  bool switchFailed = false;
};

class MultiPositionMeasurement {
 public:
  explicit MultiPositionMeasurement(CALDelegate& d)
      : delegate(d), state(programState()), m(state.live.measurement), stream(*playrec_main_state()) {}

  void run() {
    hadProjectFile = delegate.projectFileKnown();
    if (!checksPass()) return;
    heldLive = std::make_unique<ProjectState>(state.live);
    heldWorking = std::make_unique<ProjectState>(internals(delegate).workingState);
    delegate.markAnalysisViewsDirty();
    segment = cal_main_state()->segment_len;
    internals(delegate).workingState.dsp = state.live.dsp;
    buildExcitation();
    takes.assign(static_cast<size_t>(microphoneSteps(m)) * speakerCount * segment, 0.0f);

    if (playrec_setup_playback_from_buffer(&stream, excitation.data(), int64_t{speakerCount} * segment, 1,
                                           m.sfreq_Hz, m.gain_out_dB) != 0) {
      controllersupport::showError("playrec_setup_playback_from_buffer()");
      return abortEnding();
    }
    drift = needsDriftCorrection(state.live);
    const int32_t flags = drift ? PLAYREC_SPLIT_STREAMS | PLAYREC_REPEAT : 0;
    if (playrec_setup_recording(-1, inputs, m.input_offset, flags, m.sfreq_Hz) != 0) {
      controllersupport::showError("playrec_setup_recording()");
      return abortEnding();
    }
    stream.callback = playrec_callback;
    stream.input_device = m.input_device_index;
    stream.output_device = m.output_device_index;
    controllersupport::prepareDevice(delegate, channelMap[0]);
    // Gone offline in the device-error dialog: nothing could be routed.
    if (!state.connected()) return abortEnding();

    clearDriftResults();
    if (drift) {
      if (!ui::askOkCancel(ui::Icon::info, "Alert",
                           "Input and output devices are different, time-drift correction will be used",
                           "Continue", "Cancel"))
        return abortEnding();
      setBoth([](ProjectState& p) { p.measurement.time_drift_correction = 1; });
    }
    if (measureAllSteps())
      normalEnding();
    else
      abortEnding();
  }

 private:
  enum class Take { stored, again, abort };

  // Steps 1 to 6 of the checks; false when the measurement ends unchanged.
  bool checksPass() {
    delegate.stopNoise(false);
    delegate.rescanSoundDevices(delegate.testSignalPlays() || delegate.bufferPlays(),
                                internals(delegate).workingState);
    controllersupport::refreshMeasurementPage(delegate);

    if (const char* problem = microphoneCountError(m)) return refuse(problem);
    if (!playrec_device_info(m.output_device_index))
      return refuse("Audio output device error - Please choose another one.");
    if (!state.connected()) {
      controllersupport::showOfflineAlert();
      return false;
    }
    const PaDeviceInfo* input = playrec_device_info(m.input_device_index);
    if (!input) return refuse("Audio input device error - Please choose another one.");
    inputs = inputsPerStep(m);
    if (input->maxInputChannels < m.input_offset + inputs)
      return refuse("Soundcard does not support the required inputs.");
    if (!state.measurementData.empty() && m.nrooms <= 1 &&
        !ui::askOkCancel(ui::Icon::info, "Measuring",
                         "Are you sure you want to overwrite existing measurement?", "Continue", "Cancel"))
      return false;
    // The program keeps responses of up to CAL_RESPONSE_SLOT_SAMPLES.
    const double responseSamples =
        std::round(static_cast<double>(state.live.main.ir_len_max_ms / 1000.0f * m.sfreq_Hz));
    if (responseSamples > CAL_RESPONSE_SLOT_SAMPLES)
      return refuse("The impulse responses are too long: at most " + juce::String(CAL_RESPONSE_SLOT_SAMPLES) +
                    " samples can be kept.");
    return true;
  }

  bool refuse(const juce::String& message) {
    controllersupport::showError(message);
    return false;
  }

  // One filtered segment per played loudspeaker, in the order they play.
  void buildExcitation() {
    int32_t order[PROJECT_MAX_SPEAKERS] = {};
    speakerCount = measuredSpeakers(m, order);
    speakerOrder.assign(order, order + speakerCount);
    for (int32_t k = 0; k < speakerCount; ++k) channelMap[k] = m.chmap_spk[speakerOrder[k]];
    excitation.assign(static_cast<size_t>(speakerCount) * segment, 0.0f);
    for (int32_t k = 0; k < speakerCount; ++k) {
      float* target = excitation.data() + static_cast<size_t>(k) * segment;
      std::copy(state.excitation.begin(), state.excitation.begin() + segment, target);
      controllersupport::filterExcitation(speakerOrder[k], target, segment);
    }
  }

  // The loop over the steps with its prompts; false for the abort ending.
  bool measureAllSteps() {
    const int32_t positions = microphoneSteps(m);
    const int32_t loudspeakerSteps = speakerSteps(m);
    const bool severalSteps = positions * loudspeakerSteps > 1;
    MeasurementStep step{0, 0};
    bool promptNext = true;
    while (step.position < positions) {
      if (promptNext) {
        const juce::String prompt(stepPrompt(m, step));
        if (step.position == 0 && step.speaker == 0) {
          if (!ui::askOkCancel(ui::Icon::info, "Measuring", prompt, "Continue", "Cancel")) return false;
        } else {
          const int answer = ui::askYesNoCancel(ui::Icon::info, "Measuring", prompt, "Continue",
                                                "Repeat Previous Measurement", "Cancel");
          if (answer == 0) return false;
          if (answer == 2) {
            step = previousStep(step);
            promptNext = false;
            continue;
          }
        }
      }
      promptNext = true;
      const Take take = measureStep(step.position);
      if (take == Take::abort) return false;
      if (take == Take::again) continue;

      const bool last = step.position == positions - 1 && step.speaker == loudspeakerSteps - 1;
      // Repeating discards the recording: no dismissal of the box does that.
      if (last && severalSteps &&
          ui::ask({ui::Icon::info,
                   "Measuring",
                   "All measurements done.",
                   {{"Continue", 1, {juce::KeyPress(juce::KeyPress::returnKey)}},
                    {"Repeat Previous Measurement", 0, {}}}}) == 0) {
        promptNext = false;
        continue;
      }
      if (!levelAcceptable(keep(step.position))) return false;
      if (++step.speaker == loudspeakerSteps) {
        step.speaker = 0;
        ++step.position;
      }
    }
    return true;
  }

  Take measureStep(int32_t position) {
    const Routing routing{channelMap, speakerCount, drift, m.sweep_len_s, m.sfreq_Hz, segment};
    bool completed, switchFailed;
    int32_t startError;
    {
      MeasurementStepTask task(stream, routing, static_cast<int32_t>(m.wait * m.sfreq_Hz));
      completed = task.runThread(juce::Thread::Priority::normal);
      switchFailed = task.switchFailed;
      startError = task.startError;
    }
    playrec_stop(&stream);  // also closes a stream that opened before a failed start
    if (startError != 0) {
      controllersupport::showStartFailure(stream, startError);
      return Take::abort;
    }
    if (switchFailed) {
      // The recording went to the wrong loudspeakers: measured again once
      // the box is back on the first one, or not at all without the box.
      delegate.showDeviceError();
      if (state.connected())
        controllersupport::setMeasurementModeRetrying(delegate,
                                                      controllersupport::routingMode(channelMap[0]));
      if (!state.connected()) return Take::abort;
    }
    if (switchFailed || !completed) return m.nrooms > 1 ? Take::abort : Take::again;
    if (drift) {
      const int32_t result = playrec_measure_lag(segment * inputs, &m.time_drift_err[position],
                                                 &m.time_drift_ppm[position], &m.time_drift_ms[position]);
      if (result != 0) {
        controllersupport::showError("Time-alignment failed: Error " + juce::String(result));
        return Take::abort;
      }
      MeasurementSettings& working = internals(delegate).workingState.measurement;
      working.time_drift_err[position] = m.time_drift_err[position];
      working.time_drift_ppm[position] = m.time_drift_ppm[position];
      working.time_drift_ms[position] = m.time_drift_ms[position];
    }
    return Take::stored;
  }

  // Keeps the recording of a position among the takes; returns its largest
  // sample.
  float keep(int32_t position) {
    const size_t seg = static_cast<size_t>(segment);
    float* slots = takes.data() + static_cast<size_t>(position) * speakerCount * seg;
    float peak = 0.0f;
    for (int32_t k = 0; k < speakerCount; ++k) {
      const float* recorded = stream.rec_buffer + k * seg;
      std::copy(recorded, recorded + seg, slots + k * seg);
      for (size_t i = 0; i < seg; ++i) peak = std::max(peak, std::fabs(recorded[i]));
    }
    return peak;
  }

  bool levelAcceptable(float peak) {
    const float db = peakDbfs(peak);
    controllersupport::showPeakLevel(delegate, kPositionMeterKind, db);
    switch (recordingLevel(db)) {
      case RecordingLevel::tooHigh:
        ui::showMessage(ui::Icon::info, "Attention", "Microphone gain too high! Decrease microphone gain!",
                        "OK");
        return false;
      case RecordingLevel::tooLow:
        ui::showMessage(ui::Icon::info, "Attention", "Microphone gain too low! Increase microphone gain!",
                        "OK");
        return false;
      case RecordingLevel::fine:
        return true;
    }
    return true;
  }

  // The takes into the measurement data store: every position's slots of
  // the measured loudspeakers; with several rooms the other loudspeakers'
  // slots keep their data. Without data so far the calibration library is
  // set up afresh and the store allocated zeroed first.
  void storeTakes() {
    if (state.measurementData.empty()) {
      delegate.initCalLibrary(nullptr, 0, 0);
      const CalState* cal = cal_main_state();
      state.measurementData.assign(static_cast<size_t>(cal->nmic) * cal->nspk * cal->segment_len, 0.0f);
    }
    const size_t seg = static_cast<size_t>(segment);
    const size_t speakers = static_cast<size_t>(cal_main_state()->nspk);
    for (size_t d = 0; d < static_cast<size_t>(microphoneSteps(m)); ++d)
      for (size_t k = 0; k < static_cast<size_t>(speakerCount); ++k) {
        const float* take = takes.data() + (d * speakerCount + k) * seg;
        std::copy(take, take + seg, state.measurementData.data() + (d * speakers + speakerOrder[k]) * seg);
      }
    controllersupport::noteNewMeasurementData();
  }

  void normalEnding() {
    storeTakes();
    float largest = 0.0f;
    for (float x : state.measurementData) largest = std::max(largest, std::fabs(x));
    const float normalizeDb = -20.0f * std::log10(largest) - kHeadroomBelowPeakDb;
    setBoth([normalizeDb](ProjectState& p) { p.main.normalize_dB = normalizeDb; });
    internals(delegate).wavFilesCurrent = false;
    if (m.nrooms > 1) {
      unsigned long long room = m.room >= 0 && m.room < PROJECT_MAX_ROOMS ? m.rooms[m.room] : 0;
      delegate.callibSubmitMeasurement(1, &room);
    } else {
      delegate.submitAllMeasurements();
    }
    if (drift) showDriftSummary();
    controllersupport::restoreDevice(delegate);
    internals(delegate).hasProjectFile = hadProjectFile;
    internals(delegate).wavFilesCurrent = false;
  }

  // The box restored and the settings the steps changed put back; the
  // recordings, the calibration library and the project's flags were never
  // touched.
  void abortEnding() {
    controllersupport::restoreDevice(delegate);
    state.setLive(*heldLive);
    internals(delegate).workingState = *heldWorking;
  }

  void showDriftSummary() {
    const DriftRange r = driftRange(m);
    const auto text = [](float value) { return juce::String(static_cast<double>(value)); };
    ui::showMessage(ui::Icon::info, "Info",
                    "Time-Drift Data:\n    Drift: min " + text(r.ppmMin) + " ppm, max " + text(r.ppmMax) +
                        " ppm\n    Error: min " + text(r.errorMinDb) + " dB , max " + text(r.errorMaxDb) +
                        " dB\n    Drift: " + text(r.lagMinMs) + " ms , max " + text(r.lagMaxMs) + " ms",
                    "OK");
  }

  void clearDriftResults() {
    setBoth([](ProjectState& p) {
      MeasurementSettings& s = p.measurement;
      s.time_drift_correction = 0;
      std::fill(std::begin(s.time_drift_err), std::end(s.time_drift_err), 0.0f);
      std::fill(std::begin(s.time_drift_ppm), std::end(s.time_drift_ppm), 0.0f);
      std::fill(std::begin(s.time_drift_ms), std::end(s.time_drift_ms), 0.0f);
    });
  }

  // Results of the measurement go into the live state and the working copy,
  // so the next settings the page applies keep them.
  template <typename Change>
  void setBoth(Change change) {
    change(state.live);
    change(internals(delegate).workingState);
  }

  CALDelegate& delegate;
  CALProgramState& state;
  MeasurementSettings& m;
  PlayrecState& stream;
  bool hadProjectFile = false;
  // The live project and the working copy as the measurement found them.
  std::unique_ptr<ProjectState> heldLive, heldWorking;
  int32_t inputs = 1;
  int32_t segment = 0;
  bool drift = false;
  int32_t speakerCount = 0;
  std::vector<int32_t> speakerOrder;
  int32_t channelMap[PROJECT_MAX_SPEAKERS] = {};
  std::vector<float> excitation;
  // The recordings so far: microphone step major, then the loudspeakers in
  // the order they play.
  std::vector<float> takes;
};

}  // namespace

void CALDelegate::newMeasurement() { MultiPositionMeasurement(*this).run(); }
