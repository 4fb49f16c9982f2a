#pragma once
// The program-wide state of VOQ Calibration beside its controller: the live
// and saved project, the mixer records held aside, the box and its records,
// the buffer-playback stream, the measurement, response and verification
// buffers, head tracking, the auralization engines, the WAVE input, road
// noise and rendering, and the main window. One instance per process;
// resetProgramState() brings it back to how the program starts (tests).
//
// The play-and-record layer's main state (playrec_main_state()) and the
// calibration library's main pair (cal_main_state(), cal_main_buffers())
// stay the libraries' own; the reset releases them too. The audio callbacks
// read the project only through testSignalSettings; other fields they share
// with other threads are atomics or LatestValue records, or sit behind a
// gate; the loaded recordings are replaced only while their stream is stopped.

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/latest_value.h"
#include "base/update_gate.h"
#include "binaural_responses.h"
#include "cal.h"
#include "ht.h"
#include "in_car.h"
#include "in_car_playback.h"
#include "kv.h"
#include "m2n.h"
#include "measurement_wav.h"
#include "playrec.h"
#include "project_save.h"
#include "project_state.h"
#include "test_signal_block.h"
#include "test_signal_settings.h"
#include "voq.h"
#include "wav.h"
#include "wav_input.h"

enum {
  CAL_RESPONSE_SLOT_SAMPLES = 192000, /* 2 s at 96000 Hz */
  CAL_TIME_RESPONSE_SLOTS = 18,
  CAL_AURALIZATION_CONVOLVERS = 8,
  CAL_EXCITATION_FILTER_STATE = 64,
  CAL_RENDER_OUTPUT_SAMPLES = 65536,
  CAL_RENDER_INPUT_FRAMES = 2048,
  CAL_TEST_SIGNAL_FRAMES = 2048 /* the headphone path's block; the convolvers' and renderer's */
};

// One FFT convolver for room responses.
struct RirConvolver {
  RirConvSetup setup;
  RirConvFilter filter;
  RirConvWork work;
};

// One parametric binaural renderer.
struct HrtfRenderer {
  HrtfConfig config;
  HrtfState state;
};

// A loaded recording: interleaved samples, their channels and frames. The
// loaders replace one only while the stream that plays it is stopped, so a
// callback always sees the three together.
struct LoadedRecording {
  std::vector<float> samples;
  int channels = 0;
  int frames = 0;
};

// The most memory a WAVE file's samples take once read, for each use.
struct WaveBounds {
  size_t input = kWavInputMaxBytes;
  size_t roadNoise = kRoadNoiseMaxBytes;
  size_t measurementPair = kWavPairMaxBytes;
};

struct CALProgramState {
  CALProgramState() = default;
  CALProgramState(const CALProgramState&) = delete;
  CALProgramState& operator=(const CALProgramState&) = delete;

  // ---- Project copies
  ProjectState live{};            // what audio, device, library and file code read
  ProjectState saved{};           // as last saved, opened or read from the box
  DspParams mainConfiguration{};  // the main configuration while a mixer preset is active
  DspParams comparisonBackup{};   // the edited mixer record while Before / After shows the saved one
  DspParams deviceCopy{};         // what the box was last given
  DspParams sendBackup{};         // the live record as it was before a send
  // The box's settings sections as a save wrote them with the saved copy;
  // none when it wrote none.
  std::unique_ptr<DeviceSettingsRecords> savedDeviceSettings;
  // What the in-car page wrote into the live noise settings for its own
  // playback since the saved copy was taken: no edit of the user's.
  InCarPlaybackWrites inCarPlaybackWrites;

  // ---- The box
  voq_device* deviceHandle = nullptr;  // points to deviceRecord while connected
  voq_device deviceRecord{};
  int currentModelCode = 0;
  // Where the box's settings sections (control, set-up, inputs, presets) the
  // program holds come from.
  enum DeviceSettingsSource : int {
    noDeviceSettings = 0,
    settingsReadFromBox = 1,
    settingsHeldWithoutBox = 2
  };
  DeviceSettingsSource deviceSettingsSource = noDeviceSettings;
  voq_calibration currentCalibration{};
  voq_control currentControl{};
  voq_setup currentSetup{};
  voq_inputs currentInputs{};
  voq_presets currentPresets{};

  // The box's records above with where they come from, taken and put back
  // as one.
  struct DeviceRecords {
    DeviceSettingsSource source;
    voq_calibration calibration;
    voq_control control;
    voq_setup setup;
    voq_inputs inputs;
    voq_presets presets;
  };
  DeviceRecords deviceRecords() const {
    return {deviceSettingsSource, currentCalibration, currentControl,
            currentSetup,         currentInputs,      currentPresets};
  }
  // Records read from a box that is no longer connected are held without it.
  void takeDeviceRecords(const DeviceRecords& records) {
    deviceSettingsSource =
        records.source == settingsReadFromBox && !connected() ? settingsHeldWithoutBox : records.source;
    currentCalibration = records.calibration;
    currentControl = records.control;
    currentSetup = records.setup;
    currentInputs = records.inputs;
    currentPresets = records.presets;
  }
  // The records as they were with the saved copy: Revert to Saved brings
  // them back.
  DeviceRecords savedDeviceRecords{};

  // ---- Buffer playback (the in-car page's road noise, beside the main stream)
  PlayrecState bufferPlayback;
  HrtfParams roadParams{};                     // the road renderer's parameters as last set
  std::unique_ptr<HrtfRenderer> roadRenderer;  // set up while the buffer playback runs
  LatestValue<HrtfParams> roadParamsUpdates;   // newer parameters for the running road renderer
  std::vector<float> roadWork;                 // the callback's six work buffers
  std::atomic<bool> roadRendererReady{false};

  // ---- Measurement
  std::vector<float> measurementData;   // nchan_mic x nchan_spk x segment, position major
  uint64_t measurementSerial = 0;       // new value whenever measurementData is replaced; 0 none
  uint64_t savedMeasurementSerial = 0;  // the measurement the saved copy belongs to
  std::vector<float> excitation;        // the program's copy of the sweep, one segment
  // How the calibration library's main pair is set up; tests make it fail.
  int (*setUpCalPair)(CalState*, CalBuffers*, const CalInitParams*) = cal_init;
  // The excitation path of the WAVE pair the last opening could not read:
  // saves leave that pair on disk as it is.
  std::string leftAsideWavPair;
  BiquadCoeffs excitationFilters[PROJECT_MAX_SPEAKERS]{};  // low cut and gain per loudspeaker
  float excitationFilterState[CAL_EXCITATION_FILTER_STATE]{};

  // ---- Computed responses
  std::vector<float> timePlotCurves;  // the Time Domain view's; CAL_TIME_PLOT_SLOTS slots once computed
  std::vector<float> timeResponses;   // CAL_TIME_RESPONSE_SLOTS slots once computed
  int verificationPointCount[PROJECT_MAX_SPEAKERS]{};
  float verificationFreqCurves[PROJECT_MAX_SPEAKERS][CAL_AXIS_MAX_POINTS]{};  // dB
  float verificationOffsets[PROJECT_MAX_SPEAKERS]{};
  std::vector<float> verificationTimeCurves;  // PROJECT_MAX_SPEAKERS slots once measured
  int verificationTimeLength = 0;             // valid samples per time curve

  // ---- Head tracking: the records of ht.h, one per process
  static ht_config& trackerConfig() { return *ht_global_config(); }
  static ht_state& trackerState() { return *ht_global_state(); }
  // How the test-signal start opens the record; tests make it fail.
  int (*openHeadTracker)() = ht_serial_open;

  // ---- Auralization
  // The binaural responses [input][part][ear] (auralizationSlot), a slot
  // each. They are rewritten inside auralizationGate (its updating() is the
  // "updating" flag); the audio callback reads them only inside it too.
  std::vector<float> auralizationResponses =
      std::vector<float>(AURALIZATION_RESPONSES * static_cast<size_t>(CAL_RESPONSE_SLOT_SAMPLES));
  UpdateGate auralizationGate;
  // The responses the test-signal callback convolves, following
  // auralizationResponses block by block; same layout.
  std::vector<float> auralizationCurrent =
      std::vector<float>(AURALIZATION_RESPONSES * static_cast<size_t>(CAL_RESPONSE_SLOT_SAMPLES));
  std::atomic<M2nHandle*> depthImmersionHandle{nullptr};  // the upmix engine; null when not set up
  RirConvolver auralizationConvolvers[CAL_AURALIZATION_CONVOLVERS]{};
  HrtfParams auralizationParams{};
  HrtfRenderer auralizationRenderer{};
  HrtfParams binauralPlaybackParams{};
  HrtfRenderer binauralPlaybackRenderer{};
  std::atomic<bool> binauralPlaybackReady{false};
  // binauralPlaybackParams as last changed on the message thread; the audio
  // callback applies them before its next block (applyPendingRendererUpdate).
  LatestValue<HrtfParams> binauralPlaybackUpdates;
  // While ready: nchan_spk x BINAURAL_PLAYBACK_BLOCK samples each, the block
  // interleaved and one block per loudspeaker.
  std::vector<float> binauralPlaybackBlock;
  std::vector<float> binauralChannelBlocks;
  // The audio callback renders with the renderer only inside this gate; a
  // new set of room responses is loaded inside it.
  UpdateGate binauralPlaybackGate;

  // ---- What the audio callbacks read of the project (its noise settings,
  // the mixer's gain and depth immersion), published by the message thread
  // (publishPlaybackSettings) wherever the live project, its noise settings
  // or its mixer settings are replaced: the test-signal callback takes one
  // record a block; the buffer-playback callback reads whether the road's
  // channels are exchanged.
  LatestValue<TestSignalSettings> testSignalSettings;
  std::atomic<bool> roadSwapped{false};
  void publishPlaybackSettings() {
    testSignalSettings.publish(testSignalSettingsOf(live));
    roadSwapped.store(roadChannelsSwapped(live.noise), std::memory_order_relaxed);
  }
  void setLive(const ProjectState& project) {
    live = project;
    publishPlaybackSettings();
  }
  void setLiveDsp(const DspParams& dsp) {
    live.dsp = dsp;
    publishPlaybackSettings();
  }

  // ---- The test-signal callback's work buffers and its fault report
  float testSignalEars[2][CAL_TEST_SIGNAL_FRAMES]{};
  float testSignalBinaural[4][CAL_TEST_SIGNAL_FRAMES]{};  // [part][ear]
  // What ended the last test signal in its callback (a TestSignalFault of
  // test_signal_block.h), for the message thread to report; 0 none.
  std::atomic<int> testSignalFault{0};

  // ---- WAVE files read
  // Test seam: tests lower the bounds, so that a file over them need not be
  // gigabytes.
  WaveBounds waveBounds;

  // ---- WAVE input, played by the test-signal callback
  LoadedRecording wavInput;
  // The loop range within wavInput.frames, moved by the message thread while
  // the input plays.
  std::atomic<WavRange> wavRange{WavRange{0, 0}};
  static_assert(std::atomic<WavRange>::is_always_lock_free, "the callback takes the range without a lock");
  WavLoop wavLoop() const {
    const WavRange range = wavRange.load();
    return {wavInput.frames, range.loopStart, range.loopEnd};
  }
  // The play position in frames, on its own: the callback moves it on, the
  // message thread sets it only where the range stays (setPlaybackRange), and
  // the callback moves a position outside the range into it.
  std::atomic<int> wavPlayPos{0};
  // The callbacks' step of a play position they read at the start of the
  // block (wavPlayPos, roadNoisePos): `next` is stored unless the message
  // thread set the position meanwhile, whose value then stays.
  void movePlayPosition(std::atomic<int>& position, int start, int next) {
    if (midBlockSeam) midBlockSeam();
    position.compare_exchange_strong(start, next, std::memory_order_relaxed);
  }
  // Test seam: when set, the callbacks call it inside a block, after they
  // read what they play and before they store where they got to, where
  // another thread's change may fall.
  void (*midBlockSeam)() = nullptr;
  // While rendering: frames from the loop end on are silence, with no wrap.
  // Set only by the rendering, around its own calls of the callback.
  std::atomic<bool> wavStopAtLoopEnd{false};
  std::atomic<Fade> playbackFade{Fade{1.0f, 0.0f}};

  // ---- Road noise, played by the buffer-playback callback
  LoadedRecording roadNoise;
  // The read position in frames: moved on by the callback, set by the
  // loader while the playback is stopped.
  std::atomic<int> roadNoisePos{0};
  // The pairs and level as last set (message thread) and on their way to
  // the callback, which fades its copy.
  RoadMix roadMix{};
  LatestValue<RoadMix> roadMixUpdates;
  void setRoadMix(const RoadMix& mix) {
    roadMix = mix;
    roadMixUpdates.publish(mix);
  }
  std::atomic<Fade> roadFade{Fade{0.0f, 0.0f}};

  // ---- Offline rendering of the auralization into a WAVE file
  WavFile* renderFile = nullptr;
  int renderBlock = 0;  // frames per block
  float renderOutput[CAL_RENDER_OUTPUT_SAMPLES]{};
  float renderInput[CAL_RENDER_INPUT_FRAMES * 2]{};
  // The render's buffers as the test-signal callback reads them (no stream).
  PlayrecState renderShape;

  // ---- The window the device-error dialog retitles; null without one
  juce::DocumentWindow* mainWindow = nullptr;
  // The title the controller gave the main window last; kept without a window too.
  juce::String windowTitle;

  bool connected() const { return deviceHandle != nullptr; }
};

// The one instance.
CALProgramState& programState();

// Stops the state's streams when they run and frees its buffers.
void stopAndFreeBuffers(PlayrecState& state);

// Closes the box, stops and releases every stream, engine, file and buffer
// (the libraries' main play-and-record state and calibration pair included)
// and sets everything to its start value.
void resetProgramState();
