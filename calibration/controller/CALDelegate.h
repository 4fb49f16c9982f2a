#pragma once
// The controller of VOQ Calibration. The main window holds the one instance;
// every page gets a reference to it. It owns the working copy of the project
// that the pages edit, the flags of the open project and of playback, values
// several pages share, the page registry and the listener list, and it serves
// the menu commands. The live and saved copies of the project, the device and
// the audio state lie beside it in the program-wide state (CALProgramState).
//
// One source file per area; the groups below name it (CALDelegate<Area>.cpp):
// object, commands, report, project files, opening and saving, dialogs,
// device, device errors, setters, measurement settings, equaliser cells,
// playback, test sweep, new measurement, calibration library, verification,
// test signals, depth immersion, mixer, responses, WAVE input, road noise,
// rendering, the program-wide state as the pages see it (program), and the
// controller's own data as the pages see it (data).

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/seqlock_snapshot.h"
#include "eq_cells.h"
#include "in_car_playback.h"
#include "measurement_steps.h"
#include "named_lists.h"
#include "playrec.h"
#include "project_state.h"
#include "wav_input.h"

// The head's orientation in degrees, set and read as one value.
struct HeadAngles {
  float yawDeg = 0.0f;
  float pitchDeg = 0.0f;
  float rollDeg = 0.0f;
};

// The analysis views, in the order of their tabs; the controller flags each
// one whose result is out of date.
struct AnalysisTabs {
  enum Tab { overview = 0, detail, decay, timeDomain, clarity, distortion, count };
};

// An OSC peer of the in-car page: its host, the port it listens on and the
// port the page listens on for it.
struct OscPeer {
  int sendPort = 0;
  int receivePort = 0;
  juce::String address;
};

struct ClarityCurves;
struct ClarityRun;
struct ClarityWork;
struct DynMeters;
struct TimePlotCurves;

// The pages' roles (one header each beside this one); the registry keeps
// each page by the role its class plays.
class AnalysisPage;
class AuralizationTab;
class DemoPage;
class InCarPage;
class MainTabs;
class MeasurementPage;
class MinimisedMixer;
class MixerPane;
class MixerPaneLayout;
class TestingPage;

class CALDelegate final : public juce::ApplicationCommandTarget {
 public:
  // What a change notification says changed.
  enum ChangeType {
    analysisChanged = 2,       // analysis data, a view setting or a selection
    mixerChanged = 3,          // the mixer record as a whole
    eqCellChanged = 4,         // one equaliser cell
    positionsChanged = 5,      // measurement positions or loudspeaker names
    channelLayoutChanged = 6,  // the loudspeaker channel layout
    tabControlsChanged = 7,    // a page's call to its own handler, never sent here
    playbackStarted = 8,
    playbackStopped = 9
  };

  enum CommandIDs : juce::CommandID {
    openMeasurementCommand = 0x200010,
    saveMeasurementCommand = 0x200020,
    saveMeasurementAsCommand = 0x200021,
    saveReportCommand = 0x200022,
    revertToSavedCommand = 0x200023,
    exportVoqCommand = 0x200024,
    importVoqCommand = 0x200025,
    aboutCommand = 0x200030,
    resetMixerCommand = 0x200050,
    revertMixerCommand = 0x200051,
    revertMixerToVoqCommand = 0x200052,
    computeGainsDelaysCommand = 0x200060,
    showMeasurementCommand = 0x200070,
    showCalibrationCommand = 0x200080,
    showTestingCommand = 0x200090,
    testSweepCommand = 0x2000c0,
    measureCommand = 0x2000c1,
    verificationCommand = 0x2000c2,
    beforeAfterCommand = 0x2000c3,
    startStopCommand = 0x2000c4
  };

  // A page that wants change notifications; it adds itself when it is built
  // and removes itself when it is destroyed.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void delegateChanged(int changeType) = 0;
  };

  // ==== Object: construction, registry, listeners, notification (CALDelegateObject.cpp)
  CALDelegate();
  ~CALDelegate() override;
  CALDelegate(const CALDelegate&) = delete;
  CALDelegate& operator=(const CALDelegate&) = delete;
  // Stores the page in the slot of its class (the slot of the role the
  // class plays); null and other classes are ignored.
  void registerComponent(juce::Component* page);
  void addListener(Listener* listener);
  void removeListener(Listener* listener);
  // Calls every listener, the last added first.
  void notifyListeners(int changeType);
  // The program type of a box model: its outputs x 1000; 2000 with "ERROR:
  // unknown VOQ model !" on standard error for a code it does not know.
  static int softwareTypeForModel(int modelCode);

  // ==== Commands (CALDelegateCommands.cpp)
  juce::ApplicationCommandTarget* getNextCommandTarget() override;
  void getAllCommands(juce::Array<juce::CommandID>& commands) override;
  void getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
  bool perform(const InvocationInfo& info) override;
  void showAboutBox();

  // ==== Text report (CALDelegateReport.cpp)
  // Cell `cell` of channel `channel` of the live mixer record as one line of
  // text, or null; valid until the next call.
  const char* formatEqLine(int channel, int cell, bool withLinks, bool padded);

  // ==== Project files: microphone calibration (CALDelegateProjectFiles.cpp)
  void readMicCalibrationFile(const char* path);

  // ==== Opening and saving (CALDelegateOpenSave.cpp)
  bool openMeasurementPrompt();
  bool openMeasurementProject(const juce::File& projectFile);
  // The project goes on without its file: the next save asks for a name,
  // and the window's title names no file.
  void forgetProjectFile();
  // True when the project was saved; false when the user cancelled, or the
  // files could not be written (after the alert) and the project's name,
  // path and saved copy stay as they were.
  bool saveMeasurement();

  // ==== Dialogs (CALDelegateDialogs.cpp)
  void editLoudspeakerGroups();
  void editSpkMicSelections();
  // The lists of named entries "Edit Presets" edits.
  using PresetList = ::PresetList;
  void editPresets(PresetList list);
  void showCopyPresetsDialog();

  // ==== Device (CALDelegateDevice.cpp)
  // Sends what differs from the device copy; returns at once offline.
  static void sendToVOQ(bool withProgress);
  // The model the program works for, as the start-up fixes it (the box's,
  // or the one chosen offline): its program type, and the box's records at
  // the model's defaults with no settings held.
  void useModel(int modelCode);
  void readFromVOQ();
  void buildLoudspeakerList(ProjectState& state);
  void convertDeviceEqTypes(bool send);
  // ---- Sound-device rescan and device errors (CALDelegateDeviceErrors.cpp)
  // Refills the sound-card lists of `target` unless `playing` (a test signal
  // or the buffer playback runs).
  void rescanSoundDevices(bool playing, ProjectState& target);
  // The same for the working project.
  void rescanWorkingSoundDevices(bool playing);
  // Retry or offline; the device handle tells the callers which.
  static void showDeviceError();

  // ==== Setters (CALDelegateSetters.cpp)
  void setMixerSettings(const DspParams& params, bool recordGuiAndNotify);
  void updateCalParams(bool includedOnly);
  void validateSelections();
  void setMainSettings(const MainSettings& settings);
  // The block into the working project only, for a dialog that edits it
  // before the next setMainSettings (or its "Cancel") settles it.
  void setWorkingMainSettings(const MainSettings& settings);
  // -1 the main configuration, 0..9 a mixer preset
  void selectPreset(int preset);
  void setOverviewSettings(const OverviewSettings& settings);
  void setDetailSettings(const DetailSettings& settings);
  void setDistortionSettings(const DistortionSettings& settings);
  void setWaterfallSettings(const WaterfallSettings& settings);
  void setTimeDomainSettings(const TimeDomainSettings& settings);
  void setClaritySettings(const ClaritySettings& settings, bool fitRequest);
  // The Measurement page's name lists into the working measurement block;
  // its setter applies them.
  void setWorkingLoudspeakerNames(const char (&names)[PROJECT_MAX_SPEAKERS][PROJECT_NAME_SIZE]);
  void setWorkingMicrophoneNames(const char (&names)[PROJECT_MAX_MICS][PROJECT_NAME_SIZE]);

  // ==== Measurement settings (CALDelegateMeasurementSettings.cpp)
  // Takes the block into the working project; what it leaves (refused: the
  // live block; else normalised) is read back through working().
  void setMeasurementSettings(const MeasurementSettings& settings);
  // The input offset and microphone count the chosen input device
  // (input_device_index) can record with these settings; the fields' own
  // ranges when nothing is known of the device.
  static InputLimits soundCardInputLimits(const MeasurementSettings& settings);
  // Lowers them to those limits; true when it did.
  static bool holdToSoundCard(MeasurementSettings& settings);

  // ==== Equaliser cells (CALDelegateEqCells.cpp); c channel, k cell
  void setEqFreqGain(int c, int k, bool notify, float freqHz, float gainDb);
  void setEqQ(int c, int k, bool notify, float q);
  void changeEqType(int c, int type, int k);
  void deleteEq(int c, int k);
  void addEq(int c, int type, float freqKHz);
  void copyEqToChannel(int c, int k, int targetChannel);
  void pasteEq(int c);
  // Copies the cell of the live mixer record (both sections of a two-section
  // type) for pasteEq.
  void copyEq(int c, int k);
  // 0 nothing copied, 1 a cell, 2 a two-section cell.
  int copiedEqSections() const;
  void selectEq(int k);
  void unlinkEq(int c, int k);
  void unlinkEqGroup(int c, int k);
  static bool canCopyEq(int c, int k);
  static int isEqLinkedTo(int c, int k, int otherChannel);
  static bool isEqUnlinked(int c, int k);
  static bool isEqLinkedToAll(int c, int k);
  // Type name and linked loudspeaker names, or null; valid until the next call.
  static const char* getEqTitle(int c, int k);
  static float getEqHandleLevel(bool comparison, int c, int k, float offsetDb);
  // The frequency views that show the current loudspeaker's equaliser curve
  // and edit its cells; also the index of viewLevelOffset.
  using EqView = ::EqView;
  bool isOnEqCurve(EqView view, float freqKHz, float levelDb) const;
  // 1 + the cell of the handle hit, 0 for none; the out values may be null.
  static int findEqHandle(EqView view, float* outFreqKHz, float* outLevelDb, float freqKHz, float levelDb);

  // ==== Playback settings, buffer playback, head orientation (CALDelegatePlayback.cpp)
  // Every stop of the test signal. Without keepTracker the head trackers
  // close too: the MIDI tracker's link first, the serial one after the stream.
  void stopNoise(bool keepTracker);
  // Takes the block into the working project, with a usable auralization preset.
  void setNoiseSettings(const NoiseSettings& settings);
  // The block into the working project only, not applied.
  void setWorkingNoiseSettings(const NoiseSettings& settings);
  // The playback volume (volume_dB) of the working and live project, handed
  // to the test-signal callback.
  void setPlaybackVolume(float volumeDb);
  // The in-car page's settings for its own playback, taken as the two above
  // take them and noted as no edit of the user's.
  void setInCarNoiseSettings(const NoiseSettings& settings, InCarPlaybackWrites::Group written);
  void setInCarPlaybackVolume(float volumeDb);
  void startBufferPlayback();
  void stopBufferPlayback();
  static int bufferPlaybackCallback(const void* input, void* output, unsigned long frames,
                                    const PaStreamCallbackTimeInfo* timeInfo,
                                    PaStreamCallbackFlags statusFlags, void* userData);
  bool chooseAudioFile();
  // The chosen list positions' devices into the live and the working project.
  void selectSoundDevices(const MeasurementSettings& chosen);
  void setHeadOrientation(float yawDeg, float pitchDeg, float rollDeg);

  // ==== Test sweep, excitation filters, the box's bypass (CALDelegateMeasurement.cpp)
  // Peak in dBFS, or 100 when cancelled or failed; mic -1: all inputs.
  float testSweep(int mic);
  static int testSweepCallback(const void* input, void* output, unsigned long frames,
                               const PaStreamCallbackTimeInfo* timeInfo, PaStreamCallbackFlags statusFlags,
                               void* userData);
  void updateExcitationFilters();
  void bypassDeviceProcessing();

  // ==== The multi-position measurement (CALDelegateNewMeasurement.cpp)
  void newMeasurement();

  // ==== Calibration library set-up and submission (CALDelegateCalLibrary.cpp)
  void initCalLibrary(float* sweep, int length, int discard);
  void callibSubmitMeasurement(int count, unsigned long long* masks);
  void submitAllMeasurements();

  // ==== Verification measurement (CALDelegateVerification.cpp)
  bool testMeasurement();
  // The verification measurement's frequency response of a loudspeaker in
  // dB on its plot axis, with its point count.
  const float* verificationFreqCurve(int speaker, int* points) const;

  // ==== Test signals (CALDelegateTestSignals.cpp)
  bool startNoise();
  // The Testing page's start (its button and the start/stop key): says why
  // a WAVE input is missing, and starts the MIDI head tracker with a tracked
  // auralization. True when playing.
  bool startTestSignal();
  static int testSignalCallback(const void* input, void* output, unsigned long frames,
                                const PaStreamCallbackTimeInfo* timeInfo, PaStreamCallbackFlags statusFlags,
                                void* userData);
  // A fault the callback raised (it then plays silence): stops the test
  // signal and shows it. Polled while a test signal plays.
  void reportTestSignalFault();
  void watchTestSignal();

  // ==== Depth immersion (CALDelegateDepthImmersion.cpp)
  // False, after an alert, when the upmix engine cannot be set up.
  bool initDepthImmersion();
  void freeDepthImmersion();

  // ==== Mixer application (CALDelegateMixer.cpp)
  void applyMixerSettings(const DspParams& params, bool clarityChanged);
  // What depends on the live mixer record, brought up to date with it: the
  // room levels, the upmix engine, the binaural-playback renderer, the
  // playback settings and the Tuning page.
  void followLiveMixer(bool clarityChanged);
  // 0 the live record, 1..10 a preset record
  void detectLinkedEqBands(int record);

  // ==== Responses (CALDelegateResponses.cpp)
  // Whether the calibration library holds measured responses to plot.
  bool hasTimeResponses() const;
  // One kind of response of the live project (time_plot.h); no curves
  // without measured responses.
  TimePlotCurves computeTimePlot(int type);
  // The verification's recordings of the included loudspeakers as the Time
  // Domain view shows them (without the subwoofers after a bass-managed one).
  TimePlotCurves verificationTimePlot() const;
  void countLoudspeakerKinds(int* large, int* small, int* subs, int* frontLarge);
  // The Clarity view's analysis of the live project (clarity_analysis.h);
  // a fit it made is applied: to the working mixer record, the room levels
  // and the upmix engine when it is set up, and the request is cleared.
  ClarityRun analyseClarity(ClarityWork& work, ClarityCurves& curves);
  // part 1 or 2. False, after an alert, when a renderer cannot be set up.
  bool computeBinauralResponses(int part);
  bool prepareAuralizationResponses();
  void prepareBinauralPlayback();
  // The meters of the binaural playback's subwoofer `sub` (0, 1); false,
  // with `meters` untouched, unless a test signal plays through the ready
  // renderer.
  bool binauralSubMeters(int sub, DynMeters& meters) const;

  // ==== WAVE input, fades, play position and range (CALDelegateWave.cpp)
  // Reads the file behind a progress window with Cancel into the input,
  // within its bound of memory (cut to what it holds, with a word); true when
  // loaded. A refusal leaves nothing loaded; a cancel leaves what was.
  bool wavLoad(const juce::File& file);
  // pair from 1 (0 none)
  void setRoadNoiseChannel(int pair, float gainDb);
  void fadeOutPlayback();
  void fadeOutRoadNoise();
  // A fade-in from silence of the test signal (or the road noise) playing or
  // about to start.
  void fadeInPlayback();
  void fadeInRoadNoise();
  // Seconds; any pointer may be null.
  void getPlaybackTimes(float* length, float* position, float* loopStart, float* loopEnd, float* remaining);
  void setPlaybackRange(float positionS, float startS, float endS);
  // The loaded frames and the loop range, and the play position, in frames.
  WavLoop wavLoop() const;
  int wavPosition() const;

  // ==== Road noise (CALDelegateRoadNoise.cpp)
  // Reads the file as wavLoad reads the input; the channels of the road
  // noise loaded then, 0 when nothing is (a cancel leaves what was).
  int wavRoadLoad(const juce::File& file);

  // ==== Rendering the auralization into a WAVE file (CALDelegateRender.cpp)
  // Whether a render can start: nothing plays, a file is loaded, the mode is
  // headphones or stereo and the signal plays the file.
  bool canRenderAuralization() const;
  // How a render ended: the file it wrote, or what went wrong for the caller
  // to show (empty when it was cancelled or the controller showed it).
  struct RenderOutcome {
    std::optional<juce::File> written;
    juce::String failure;
  };
  // Sets up the render, asks chooseOutput for the file (nothing happens
  // without one) and renders the play range into it, safely replaced.
  RenderOutcome renderAuralization(const std::function<std::optional<juce::File>()>& chooseOutput);
  // Renders the play range into the open render file.
  void wavSave();

  // ==== The program-wide state as the pages see it (CALDelegateProgram.cpp)
  const ProjectState& liveState() const;  // what audio, device and files use
  bool connected() const;                 // to the box
  bool hasMeasurement() const;
  // The window the device errors retitle; forgetting another one does nothing.
  void setMainWindow(juce::DocumentWindow* window);
  void forgetMainWindow(const juce::DocumentWindow* window);

  // ==== The controller's data as the pages see it (CALDelegateData.cpp)
  // The working copy; a page edits a block of it as a copy and hands that
  // to the block's setter (or to setWorking...), which takes it into the
  // working copy.
  const ProjectState& working() const;          // workingState
  int verificationCurves() const;               // verificationCurveCount
  bool verificationWasBassManaged() const;      // verificationBassManaged
  bool comparing() const;                       // comparisonActive
  bool projectFileKnown() const;                // hasProjectFile
  float roomLevelDb(int band) const;            // roomLevelsDb, band 0..3
  int programType() const;                      // softwareType
  bool clarityFitRequested() const;             // clarityFitRequest
  bool wavFilesAreCurrent() const;              // wavFilesCurrent
  const juce::String& projectFilePath() const;  // projectPath
  bool testSignalPlays() const;                 // testSignalPlaying
  bool bufferPlays() const;                     // bufferPlaying
  // The verification's curves shown in the views, and their level offset.
  bool showsVerification() const;    // showVerification
  float verificationOffset() const;  // verificationOffsetDb
  void setVerificationDisplay(bool shown, float offsetDb);
  // The level offset of a frequency view's equaliser curve (viewLevelOffsetDb).
  float viewLevelOffset(EqView view) const;
  void setViewLevelOffset(EqView view, float offsetDb);
  // OSC peer 1 or 2 (oscAddress1, oscSendPort1 ...).
  OscPeer oscPeer(int peer) const;
  void setOscPeer(int peer, const OscPeer& settings);
  // Whether a view's analysis is out of date (overviewDirty ...); the view
  // clears it once it has computed it again.
  using AnalysisTab = AnalysisTabs::Tab;
  bool analysisViewDirty(AnalysisTab view) const;
  void markAnalysisViewsDirty();
  void clearAnalysisViewDirty(AnalysisTab view);

  // ==== Members, in declaration order. The private ones are the
  // controller's to write (its steps outside the class and the tests reach
  // them through CALDelegateInternals.h); the pages read them through the
  // accessors above.
 private:
  friend struct CALDelegateInternals;
  friend struct CALDelegateContract;
  ProjectState workingState{};  // what the pages copy, edit and hand to the setters
  bool showVerification = false;
  float verificationOffsetDb = 0.0f;
  int verificationCurveCount = 0;
  bool verificationBassManaged = false;
  bool comparisonActive = false;  // the Before / After comparison
  bool hasProjectFile = false;
  float viewLevelOffsetDb[3] = {0.0f, 0.0f, 0.0f};  // overview, detail, decay
  float roomLevelsDb[DSP_CLARITY_BANDS] = {};

 public:
  // Written by the head trackers' threads too.
  SeqlockSnapshot<HeadAngles> headAngles;

 private:
  int oscSendPort1 = 0, oscReceivePort1 = 0;
  juce::String oscAddress1;
  int oscSendPort2 = 0, oscReceivePort2 = 0;
  juce::String oscAddress2;
  int softwareType = 0;  // device outputs x 1000
  bool overviewDirty = false, decayDirty = false, detailDirty = false, distortionDirty = false,
       timeDomainDirty = false, clarityDirty = false;
  bool clarityFitRequest = false;
  bool wavFilesCurrent = false;
  juce::String projectPath;
  bool testSignalPlaying = false;
  bool bufferPlaying = false;

 public:
  AnalysisPage* calibrateComponent = nullptr;           // CalibrateComponent
  TestingPage* audioComponent = nullptr;                // AudioComponent
  MeasurementPage* measurementComponent = nullptr;      // MeasurementComponent
  DemoPage* demoComponent = nullptr;                    // DemoComponent
  InCarPage* norvComponent = nullptr;                   // NORVComponent
  MixerPane* eqPaneComponent = nullptr;                 // EQPaneComponent
  MinimisedMixer* eqPaneComponentSmall = nullptr;       // EQPaneComponentSmall
  MainTabs* mainComponent = nullptr;                    // MainComponent
  MixerPaneLayout* calibrateLayoutComponent = nullptr;  // CalibrateLayoutComponent
  AuralizationTab* noiseComponent = nullptr;            // NoiseComponent

 private:
  juce::Array<Listener*> listeners;
  EqCell eqClipboard{};      // the copied cell
  int eqClipboardCount = 0;  // 0 nothing, 1, or 2 for a two-section type

  std::unique_ptr<juce::Timer> testSignalWatch;  // polls reportTestSignalFault while playing

  // The flag of a view among the members above.
  static bool CALDelegate::*dirtyFlag(AnalysisTab view);
};
