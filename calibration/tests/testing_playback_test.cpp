// The Testing page's Start/Stop and "Save..." against the simulated box,
// sound card and MIDI tracker with the fixture project: the signal on its
// output at its gain, a stream that does not open, the tracker's start
// around a successful start, and the rendered auralization file with its
// failures.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "AudioComponent.h"
#include "CALDelegateInternals.h"
#include "DemoComponent.h"
#include "DisplayComponentAudio.h"
#include "MidiPortBackend.h"
#include "NoiseComponent.h"
#include "base/clock.h"
#include "cal.h"
#include "ht.h"
#include "project_rig.h"
#include "sim/head_tracker.h"
#include "testsupport/gui.h"
#include "wave_files.h"

namespace {

constexpr int kHeadphonesDevice = 3;  // "Sim Headphones", two outputs
constexpr int kPinkNoise = 0;
constexpr int kWavFileType = 13;
constexpr int kSoundcardType = 17;

class TestingPlayback : public ProjectRig {
 protected:
  TestingPlayback() { Midi::installPortBackend(tracker); }
  ~TestingPlayback() override {
    if (delegate) delegate->stopNoise(false);
    page.reset();
    Midi::installPortBackend(nullptr);
  }
  // The fixture project with the page built on it; offline for the
  // headphones.
  void open(bool connected) {
    connectProgram();
    if (!connected) goOffline();
    openFixture();
    internals(*delegate).workingState = programState().live;
    internals(*delegate).workingState.measurement.headphone_device_index = kHeadphonesDevice;
    programState().live.measurement.headphone_device_index = kHeadphonesDevice;
    page = std::make_unique<AudioComponent>(*delegate);
  }
  NoiseSettings& noise() { return internals(*delegate).workingState.noise; }
  // The impulse-response window the headphone responses are cut to.
  void openWindow() {
    noise().auralization_ir_start_ms = 0.0f;
    noise().auralization_ir_stop_ms = 100.0f;
  }
  void apply() {
    delegate->setNoiseSettings(noise());
    delegate->setMixerSettings(internals(*delegate).workingState.dsp, false);
    page->updateGUI();
  }
  juce::Button& startStop() { return page->child<juce::Button>(AudioComponent::startStopButton); }
  void click(juce::Button& button) {
    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
  }
  uint64_t playFor(uint64_t frames) {
    for (int waited = 0; waited < 10000 && played() < frames; ++waited) base_sleep_ms(1);
    return played();
  }
  uint64_t played() {
    const auto counters = card.frameCounters();
    return counters.empty() ? 0 : counters.back();
  }
  // RMS of a channel of the newest capture after its first `skip` frames, dB.
  double rmsDb(int channel, size_t skip = 4096) {
    const auto capture = card.captures().back();
    double sum = 0;
    size_t n = 0;
    for (size_t i = skip * capture.channels + channel; i < capture.samples.size(); i += capture.channels) {
      sum += double(capture.samples[i]) * capture.samples[i];
      ++n;
    }
    return n ? 10 * std::log10(sum / n + 1e-30) : -300;
  }

  std::shared_ptr<sim::HeadTracker> tracker = std::make_shared<sim::HeadTracker>();
  std::unique_ptr<AudioComponent> page;
  base::ClockParticipant participant;
};

TEST_F(TestingPlayback, PinkNoiseToOneLoudspeakerFollowsTheGain) {
  open(true);
  noise().mode = 0;
  noise().type = kPinkNoise;
  internals(*delegate).workingState.dsp.gain_dB = 0;
  apply();
  double levels[2];
  for (int run = 0; run < 2; ++run) {
    click(startStop());
    ASSERT_TRUE(delegate->testSignalPlays());
    EXPECT_TRUE(startStop().getToggleState());
    playFor(96000);
    const auto capture = card.captures().back();
    EXPECT_EQ(capture.channels, 1) << "one output: nothing elsewhere";
    levels[run] = rmsDb(0);
    click(startStop());
    EXPECT_FALSE(delegate->testSignalPlays());
    const uint64_t stopped = played();
    base_sleep_ms(100);
    EXPECT_EQ(played(), stopped);
    page->child<juce::Slider>(AudioComponent::gainSlider).setValue(-6, juce::sendNotificationSync);
  }
  // The generator's long-run level, over a minute: each run played another
  // stretch of the noise, and the level of a 2 s stretch lies within about
  // 0.5 dB of it.
  cal_resetgenerators(cal_main_buffers());
  double sum = 0;
  size_t n = 0;
  for (size_t frame = 0; frame < 60 * 48000; frame += 512) {
    ASSERT_EQ(cal_noisegenerator(1, 512, 1000.0f, 10.0f, 1.0f), 0);
    for (int i = 0; i < 512; ++i, ++n) sum += double(testSignalBlock[i]) * testSignalBlock[i];
  }
  const double generator = 10 * std::log10(sum / n);
  EXPECT_NEAR(levels[0], generator, 0.75);
  EXPECT_NEAR(levels[1], generator - 6.0, 0.75);
}

TEST_F(TestingPlayback, AStreamThatDoesNotOpenLeavesTheButtonOff) {
  open(false);
  noise().mode = 1;
  noise().type = kPinkNoise;
  apply();
  card.failNext(sim::SoundCardCall::OpenStream, paUnanticipatedHostError);
  ui->expectAlert("ERROR!", "*", "OK");
  click(startStop());
  EXPECT_FALSE(delegate->testSignalPlays());
  EXPECT_FALSE(startStop().getToggleState());
}

TEST_F(TestingPlayback, TheTrackerStartsAfterASuccessfulStart) {
  open(false);
  noise().mode = 1;
  noise().type = kPinkNoise;
  noise().tracking = 1;
  noise().rotation = 0;
  apply();
  NoiseComponent& tab = page->tabHolder().auralizationTab();
  tab.trackerDriver.timerCallback(0);  // the poll finds the tracker
  ASSERT_EQ(tab.trackerState.load(), 1);
  tracker->clearLog();

  click(startStop());
  ASSERT_TRUE(delegate->testSignalPlays());
  EXPECT_EQ(noise().rotation, 0) << "left 0 in the working copy";
  EXPECT_EQ(CALProgramState::trackerConfig().skip_hardware, 1) << "started with rotation 1";
  EXPECT_EQ(tab.trackerState.load(), 3);
  const auto bytes = [](const auto& m) { return sim::MidiBytes(std::begin(m), std::end(m)); };
  const auto received = tracker->receivedMessages();
  ASSERT_GE(received.size(), 4u);
  EXPECT_EQ(std::vector<sim::MidiBytes>(received.begin(), received.begin() + 4),
            (std::vector<sim::MidiBytes>{bytes(Tracker::kSettingsQuery), bytes(Tracker::kStartSettings),
                                         bytes(Tracker::kParam4Write), bytes(Tracker::kCommand01)}));
  click(startStop());
  EXPECT_TRUE(tracker->openInputs().empty()) << "closed";
  EXPECT_EQ(tab.trackerState.load(), 1) << "and found again at once";
  EXPECT_FALSE(delegate->testSignalPlays());
}

TEST_F(TestingPlayback, AFailedStartStartsNoTracker) {
  open(false);
  noise().mode = 1;
  noise().type = kPinkNoise;
  noise().tracking = 1;
  apply();
  NoiseComponent& tab = page->tabHolder().auralizationTab();
  tab.trackerDriver.timerCallback(0);
  tracker->clearLog();
  card.failNext(sim::SoundCardCall::OpenStream, paUnanticipatedHostError);
  ui->expectAlert("ERROR!", "*", "OK");
  click(startStop());
  EXPECT_FALSE(delegate->testSignalPlays());
  EXPECT_TRUE(tracker->receivedMessages().empty());
  EXPECT_EQ(tab.trackerState.load(), 1);
}

// "Wav File" with nothing loaded: the start says why and nothing plays, in
// each mode; a loaded file then starts.
TEST_F(TestingPlayback, StartWithoutAWavFileSaysWhy) {
  open(true);
  noise().type = kWavFileType;
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    noise().mode = mode;
    apply();
    ui->expectAlert("ERROR!", "No .wav file loaded - Please choose one with \"Choose...\".", "OK");
    click(startStop());
    EXPECT_FALSE(delegate->testSignalPlays());
    EXPECT_FALSE(startStop().getToggleState());
  }
  EXPECT_TRUE(card.captures().empty()) << "no stream opened";

  noise().mode = 0;
  apply();
  ASSERT_TRUE(writeFloatWave(dataPath("mono.wav"), 1, 48000.0f, std::vector<float>(48000, 0.1f)));
  ASSERT_TRUE(delegate->wavLoad(juce::File(dataPath("mono.wav"))));
  page->updateGUI();
  click(startStop());
  EXPECT_TRUE(delegate->testSignalPlays());
}

// A changed preset or microphone while playing fades out, restarts and
// fades in from 0.00002 by 0.00002 per sample: no step at either end.
TEST_F(TestingPlayback, AChangeWhilePlayingRestartsWithoutAStep) {
  open(false);
  noise().mode = 1;
  noise().type = kPinkNoise;
  noise().auralization_on[0] = noise().auralization_on[1] = 1;
  std::snprintf(noise().auralization_name[1], PROJECT_NAME_SIZE, "Second");
  openWindow();
  noise().auralization_select = 0;
  internals(*delegate).workingState.dsp.spk_L = 1;
  internals(*delegate).workingState.dsp.spk_R = 2;
  apply();
  NoiseComponent& tab = page->tabHolder().auralizationTab();
  struct Case {
    const char* change;
    int combo, id;
  };
  for (const Case c :
       {Case{"preset", NoiseComponent::presetBox, 2}, Case{"microphone", NoiseComponent::micLBox, 2}}) {
    SCOPED_TRACE(c.change);
    click(startStop());
    ASSERT_TRUE(delegate->testSignalPlays());
    playFor(48000);
    tab.updateGUI();
    const size_t streams = card.captures().size();
    tab.child<juce::ComboBox>(c.combo).setSelectedId(c.id, juce::sendNotificationSync);
    ASSERT_TRUE(delegate->testSignalPlays());
    ASSERT_EQ(card.captures().size(), streams + 1) << "restarted";
    playFor(96000);
    const auto captures = card.captures();
    const auto& before = captures[captures.size() - 2].samples;
    const auto& after = captures.back().samples;
    // Peaks of both ears over windows of 50 ms.
    constexpr size_t kWindow = 2400;
    const auto peaks = [](const std::vector<float>& samples) {
      std::vector<float> list;
      for (size_t i = 0; i + 2 * kWindow <= samples.size(); i += 2 * kWindow)
        list.push_back(
            std::fabs(*std::max_element(samples.begin() + i, samples.begin() + i + 2 * kWindow,
                                        [](float a, float b) { return std::fabs(a) < std::fabs(b); })));
      return list;
    };
    const std::vector<float> was = peaks(before), now = peaks(after);
    ASSERT_GE(now.size(), 36u);
    const float level = *std::max_element(now.begin() + 25, now.end());  // past the ramp (1.04 s)
    EXPECT_GT(level, 1e-4f);
    EXPECT_LT(was.back(), 0.01f * level) << "faded out before the stop";
    for (size_t k = 0; k < 20; ++k) {
      const float ramp = std::min(1.0f, 0.00002f * static_cast<float>((k + 1) * kWindow));
      EXPECT_LE(now[k], 1.5f * ramp * level) << "window " << k;
    }
    EXPECT_GT(now[10], 0.1f * level) << "on its way back after half a second";
    click(startStop());
  }
  EXPECT_EQ(noise().auralization_select, 1);
  EXPECT_EQ(noise().mic_L[1], 1);
}

// Binaural stereo playback sets up the renderer: the read-out timer shows
// its subwoofers' meters.
TEST_F(TestingPlayback, TheMetersShowTheBinauralSubwoofersWhilePlaying) {
  open(true);
  noise().mode = 2;
  noise().save_binaural = 1;
  noise().type = kPinkNoise;
  noise().binaural_sub_on = noise().binaural_sub2_on = 1;
  openWindow();
  internals(*delegate).workingState.dsp.spk_L = 1;
  internals(*delegate).workingState.dsp.spk_R = 2;
  apply();
  NoiseComponent& tab = page->tabHolder().auralizationTab();
  const juce::String before = tab.child<juce::Label>(NoiseComponent::sub1PeakMeter).getText();
  click(startStop());
  ASSERT_TRUE(delegate->testSignalPlays());
  ASSERT_TRUE(programState().binauralPlaybackReady.load());
  playFor(48000);
  tab.timerCallback(NoiseComponent::readOutTimer);
  for (int meter : {NoiseComponent::sub1PeakMeter, NoiseComponent::sub2PeakMeter}) {
    const juce::String text = tab.child<juce::Label>(meter).getText();
    EXPECT_NE(text, before);
    EXPECT_TRUE(text.matchesWildcard("Peak: * dB", false)) << text;
  }
  EXPECT_TRUE(tab.child<juce::Label>(NoiseComponent::sub2SecondGainMeter).getText().startsWith("Gain: "));
  click(startStop());
}

// A front-left source on headphones with the tracker holding the head turned
// by `yaw` radians: the interaural level difference (left over right, dB),
// measured from a second after the tracker's report.
class HeadTurning : public TestingPlayback {
 protected:
  double levelDifference(float yaw) {
    tracker->setTrajectory(sim::stillHead({yaw, 0.0f, 0.0f}));
    NoiseComponent& tab = page->tabHolder().auralizationTab();
    tab.trackerDriver.timerCallback(0);
    EXPECT_EQ(tab.trackerState.load(), 1);
    click(startStop());
    EXPECT_TRUE(delegate->testSignalPlays());
    // The tracker reports in real time, the audio plays on the virtual clock,
    // which stands still while the test waits: the measured stretch starts
    // once the tab has the report of this head.
    const float degrees = yaw * 57.29578f;
    testsupport::pumpMessagesUntil([&] { return std::fabs(tab.trackerAngles.read()[0] - degrees) < 0.1f; });
    EXPECT_NEAR(tab.trackerAngles.read()[0], degrees, 0.1f) << "the tracker reported the head";
    const uint64_t start = played();
    playFor(start + 96000);
    const double difference = rmsDb(0, start + 48000) - rmsDb(1, start + 48000);
    EXPECT_EQ(card.captures().back().channels, 2);
    click(startStop());
    return difference;
  }
};

TEST_F(HeadTurning, TurningTheHeadChangesTheLevelDifference) {
  open(false);
  noise().mode = 1;
  noise().type = kWavFileType;
  noise().tracking = 1;
  noise().tracking_range_deg[noise().auralization_select] = 180.0f;
  openWindow();
  internals(*delegate).workingState.dsp.spk_L = 1;  // loudspeaker 0, to the left, alone
  internals(*delegate).workingState.dsp.spk_R = 0;
  noise().spk_azi[0][noise().auralization_select] = 45.0f;
  noise().spk_ele[0][noise().auralization_select] = 0.0f;
  apply();
  const float fs = programState().live.measurement.sfreq_Hz;
  std::vector<float> bursts(static_cast<size_t>(4 * fs) * 2);
  uint32_t seed = 1;
  for (size_t i = 0; i < bursts.size(); i += 2) {
    seed = seed * 1664525u + 1013904223u;
    const bool on = (i / 2) % 4800 < 2400;
    bursts[i] = bursts[i + 1] = on ? 0.2f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f) : 0.0f;
  }
  ASSERT_TRUE(writeFloatWave(dataPath("bursts.wav"), 2, fs, bursts));
  ASSERT_TRUE(delegate->wavLoad(juce::File(dataPath("bursts.wav"))));
  page->updateGUI();
  const double ahead = levelDifference(0.0f);
  const double turnedOneWay = levelDifference(0.6f);
  const double turnedOtherWay = levelDifference(-0.6f);
  EXPECT_GT(std::fabs(ahead), 1.0) << "one ear hears the source louder";
  EXPECT_GT(std::fabs(turnedOneWay - ahead), 1.0);
  EXPECT_LT((turnedOneWay - ahead) * (turnedOtherWay - ahead), 0.0)
      << "one turn grows it, the other shrinks it";
}

// ---- Rendering

class AuralizationRendering : public TestingPlayback {
 protected:
  // Loads `seconds` of a 440 Hz tone at the project's rate.
  void loadInput(double seconds) {
    const float fs = programState().live.measurement.sfreq_Hz;
    std::vector<float> samples(static_cast<size_t>(seconds * fs) * 2);
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = 0.3f * static_cast<float>(std::sin(2 * 3.14159265358979 * 440 * double(i / 2) / fs));
    const std::string path = dataPath("input.wav");
    ASSERT_TRUE(writeFloatWave(path, 2, fs, samples));
    ASSERT_TRUE(delegate->wavLoad(juce::File(path)));
  }
  void openForRendering() {
    open(false);
    noise().mode = 1;
    noise().type = kWavFileType;
    openWindow();
    internals(*delegate).workingState.dsp.spk_L = 1;
    internals(*delegate).workingState.dsp.spk_R = 2;
    apply();
  }
  juce::File renders() {
    auto folder = juce::File(dataFolder()).getChildFile("renders");
    folder.createDirectory();
    return folder;
  }
  void save() { click(page->child<juce::Button>(AudioComponent::saveButton)); }
};

TEST_F(AuralizationRendering, WritesWholeBlocksOfTheLoopAsSixteenBitStereo) {
  openForRendering();
  loadInput(3.0);
  delegate->setPlaybackRange(0, 0.5f, 2.5f);
  page->updateGUI();
  ASSERT_TRUE(page->child<juce::Button>(AudioComponent::saveButton).isEnabled());
  ui->answerChooser(renders().getChildFile("auralized"));
  save();
  const juce::File written = renders().getChildFile("auralized.wav");
  ASSERT_TRUE(written.existsAsFile());
  WavFormat format{};
  const std::vector<float> samples = readFloatWave(written.getFullPathName().toStdString(), &format);
  EXPECT_EQ(format.channels, 2);
  EXPECT_EQ(format.bits, 16);
  EXPECT_EQ(format.fs, cal_main_state()->fs);
  const WavRange loop = programState().wavRange.load();
  const int64_t range = loop.loopEnd - loop.loopStart;
  EXPECT_EQ(format.frames, (range + 2047) / 2048 * 2048);
  float peak = 0;
  for (float x : samples) peak = std::max(peak, std::fabs(x));
  EXPECT_GT(peak, 1e-4f);
  EXPECT_EQ(preferences.getValue(CALPreferences::lastAuralizationFileDirectoryKey),
            renders().getFullPathName());
  EXPECT_EQ(renders().getNumberOfChildFiles(juce::File::findFiles), 1) << "no temporary file left";
}

// A name that does not end in ".wav" gets it (a dot in the name is part of
// it), and an existing file of the completed name is asked about before it
// is replaced.
TEST_F(AuralizationRendering, TheNameGetsWavAndAnExistingFileIsAskedAbout) {
  openForRendering();
  loadInput(1.0);
  page->updateGUI();
  const juce::File take = renders().getChildFile("take1.wav");
  ASSERT_TRUE(take.replaceWithText("keep"));
  ui->answerChooser(renders().getChildFile("take1"));
  ui->expectAlert("File already exists", "*", "Cancel");
  save();
  EXPECT_EQ(take.loadFileAsString(), "keep");

  ui->answerChooser(renders().getChildFile("take1"));
  ui->expectAlert("File already exists", "*", "Overwrite");
  save();
  EXPECT_FALSE(readFloatWave(take.getFullPathName().toStdString()).empty());

  for (const char* typed : {"take 1.2", "take1.aiff"}) {
    ui->answerChooser(renders().getChildFile(typed));
    save();
    EXPECT_TRUE(renders().getChildFile(juce::String(typed) + ".wav").existsAsFile()) << typed;
  }
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(renders().getNumberOfChildFiles(juce::File::findFiles), 3);
}

TEST_F(AuralizationRendering, FailuresLeaveNoFile) {
  openForRendering();
  loadInput(1.0);
  page->updateGUI();
  ui->answerChooser(std::nullopt);  // cancelled
  save();
  EXPECT_EQ(renders().getNumberOfChildFiles(juce::File::findFiles), 0);

  // A name that is a folder: nothing can be opened.
  ASSERT_TRUE(renders().getChildFile("out.wav").createDirectory());
  ui->answerChooser(renders().getChildFile("out.wav"));
  ui->expectAlert("File already exists", "*", "Overwrite");
  ui->expectAlert("ERROR!", "*", "OK");
  save();
  EXPECT_TRUE(renders().getChildFile("out.wav").isDirectory());
  EXPECT_EQ(renders().getNumberOfChildFiles(juce::File::findFiles), 0);
  EXPECT_FALSE(preferences.containsKey(CALPreferences::lastAuralizationFileDirectoryKey))
      << "no folder of a file not written is remembered";
}

// A write that falls short (the file-size limit) is reported and leaves no
// file, nor a temporary one.
TEST_F(AuralizationRendering, AShortWriteIsReportedAndLeavesNoFile) {
  openForRendering();
  loadInput(3.0);
  page->updateGUI();
  const juce::File target = renders().getChildFile("short.wav");
  ui->answerChooser(target);
  ui->expectAlert("ERROR!", "The file " + target.getFullPathName() + " could not be written completely.",
                  "OK");
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlimit unlimited = limit;
  limit.rlim_cur = 64 * 1024;
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  save();
  setrlimit(RLIMIT_FSIZE, &unlimited);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(renders().getNumberOfChildFiles(juce::File::findFiles), 0);
}

// Set-ups the render cannot use stop it with a message and no file: the
// headphone convolvers for a library without a response length, and stereo
// rendering with the library set up above 48 kHz, whose real-time correction
// refuses.
TEST_F(AuralizationRendering, SetUpFailuresAreReportedAndLeaveNoFile) {
  openForRendering();
  loadInput(1.0);
  CalState& library = *cal_main_state();
  const CalState kept = library;
  struct Case {
    int mode;
    void (*breakLibrary)(CalState&);
    const char* message;
  };
  for (const Case& c :
       {Case{1, [](CalState& l) { l.ir_len = 0; }, "The auralization's convolvers could not be set up."},
        Case{2, [](CalState& l) { l.fs = 96000.0f; },
             "VOQ Calibration: Error in cal_audiocalibrate_frame (err = -3)!"}}) {
    SCOPED_TRACE(c.mode);
    noise().mode = c.mode;
    apply();
    ASSERT_TRUE(page->child<juce::Button>(AudioComponent::saveButton).isEnabled());
    c.breakLibrary(library);
    if (c.mode == 2) ui->answerChooser(renders().getChildFile("refused.wav"));  // asked after the convolvers
    ui->expectAlert("ERROR!", c.message, "OK");
    save();
    library.ir_len = kept.ir_len;
    library.fs = kept.fs;
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    EXPECT_EQ(renders().getNumberOfChildFiles(juce::File::findFiles), 0);
  }
}

// The sound-card signal renders the render's own silent input, whatever
// shape the last stream's recording had: a sound-card signal played from
// input 2 on leaves three input channels a block in the streams' state.
TEST_F(AuralizationRendering, TheSoundCardSignalRendersSilenceAfterItPlayed) {
  openForRendering();
  loadInput(1.0);
  live().input_device_index = 0;  // "Sim Duplex 8x8"
  live().input_offset = 1;
  noise().type = kSoundcardType;
  apply();
  click(startStop());
  ASSERT_TRUE(delegate->testSignalPlays());
  playFor(4096);
  click(startStop());
  ASSERT_FALSE(delegate->testSignalPlays());

  ui->answerChooser(renders().getChildFile("card.wav"));
  save();
  const std::vector<float> samples =
      readFloatWave(renders().getChildFile("card.wav").getFullPathName().toStdString());
  ASSERT_FALSE(samples.empty());
  EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 0.0f);
  EXPECT_EQ(*std::min_element(samples.begin(), samples.end()), 0.0f);
}

// ---- The Demo page's songs through the controller

class DemoPlayback : public TestingPlayback {
 protected:
  // Songs of 2, 3 and 4 s (by file order) at the project's rate, listed.
  void listSongs() {
    const float fs = programState().live.measurement.sfreq_Hz;
    const juce::File folder = juce::File(dataFolder()).getChildFile("songs");
    folder.createDirectory();
    int seconds = 2;
    for (const char* name : {"S1 a.wav", "S2 b.wav", "S10 c.wav"}) {
      std::vector<float> samples(static_cast<size_t>(seconds++ * fs) * 2, 0.1f);
      ASSERT_TRUE(writeFloatWave(folder.getChildFile(name).getFullPathName().toStdString(), 2, fs, samples));
    }
    demo = std::make_unique<DemoComponent>(*delegate);
    ui->answerChooser(folder);
    click(demo->child<juce::Button>(DemoComponent::setSongsButton));
    ASSERT_EQ(demo->numSongs, 3);
  }
  ~DemoPlayback() override {
    if (delegate) delegate->stopNoise(false);
    demo.reset();
  }
  int framesOf(double seconds) {
    return static_cast<int>(seconds * programState().live.measurement.sfreq_Hz);
  }
  std::unique_ptr<DemoComponent> demo;
};

TEST_F(DemoPlayback, SlotsLoadTheirScannedFiles) {
  open(false);
  listSongs();
  demo->loadSong(2);
  EXPECT_EQ(demo->loadedSong, 2);
  EXPECT_EQ(programState().wavInput.frames, framesOf(4)) << "S10 c.wav";
  demo->loadSong(0);
  EXPECT_EQ(programState().wavInput.frames, framesOf(2));
}

TEST_F(DemoPlayback, TheEndOfASongStartsTheNextSlot) {
  open(false);
  noise().mode = 1;
  apply();
  listSongs();
  for (const auto& [from, to] : {std::pair<int, int>{7, 0}, {8, 0}, {1, 2}}) {
    SCOPED_TRACE(from);
    demo->songIndex = from;
    demo->loadSong(from == 1 ? 1 : 0);
    ASSERT_TRUE(delegate->startNoise());
    programState().wavPlayPos = programState().wavInput.frames - 100;
    demo->updateTimeDisplay(false);
    EXPECT_EQ(demo->songIndex, to);
    EXPECT_EQ(demo->loadedSong, to);
    EXPECT_TRUE(delegate->testSignalPlays());
    EXPECT_EQ(programState().wavInput.frames, framesOf(to + 2));
    delegate->stopNoise(false);
  }
  // Stopped, the last second advances nothing.
  demo->songIndex = 0;
  demo->loadSong(0);
  programState().wavPlayPos = programState().wavInput.frames - 100;
  demo->updateTimeDisplay(false);
  EXPECT_EQ(demo->songIndex, 0);
}

// The hidden Demo page is not refreshed by the Start/Stop command: the pink
// noise it starts keeps playing as pink noise.
TEST_F(DemoPlayback, TheStartStopCommandLeavesTheSignalAlone) {
  open(false);
  noise().mode = 1;
  noise().type = kPinkNoise;
  openWindow();
  internals(*delegate).workingState.dsp.spk_L = 1;
  internals(*delegate).workingState.dsp.spk_R = 2;
  apply();
  demo = std::make_unique<DemoComponent>(*delegate);
  ASSERT_EQ(delegate->demoComponent, demo.get());
  juce::ApplicationCommandTarget::InvocationInfo info(CALDelegate::startStopCommand);
  ASSERT_TRUE(delegate->perform(info));
  EXPECT_TRUE(delegate->testSignalPlays());
  EXPECT_EQ(programState().live.noise.type, kPinkNoise);
  EXPECT_EQ(internals(*delegate).workingState.noise.type, kPinkNoise);
  const size_t streams = card.captures().size();
  EXPECT_GE(playFor(96000), 96000u) << "keeps playing";
  EXPECT_EQ(card.captures().size(), streams);
  EXPECT_GT(rmsDb(0), -60.0);
  ASSERT_TRUE(delegate->perform(info));
  EXPECT_FALSE(delegate->testSignalPlays());
}

// A project saved while the main window's tab index was 3 opens on the main
// configuration: the hidden Demo page, which would switch to the first
// enabled preset, is not refreshed.
TEST_F(DemoPlayback, AProjectSavedOnTabThreeOpensOnTheMainConfiguration) {
  open(true);
  CALProgramState& state = programState();
  state.live.main.preset = -1;
  state.live.main.preset_on[1] = 1;
  std::snprintf(state.live.main.preset_name[1], PROJECT_NAME_SIZE, "Night");
  state.live.presets[1].gain_trim[0] = -9.0f;
  state.live.gui.selected_tab_1 = 3;
  internals(*delegate).workingState = state.live;
  ASSERT_TRUE(delegate->saveMeasurement());
  const juce::File project(delegate->projectFilePath());
  const float mainTrim = state.live.dsp.gain_trim[0];
  ASSERT_NE(mainTrim, -9.0f);

  demo = std::make_unique<DemoComponent>(*delegate);
  ui->answerChooser(project);
  juce::ApplicationCommandTarget::InvocationInfo info(CALDelegate::openMeasurementCommand);
  ASSERT_TRUE(delegate->perform(info));
  EXPECT_EQ(state.live.gui.selected_tab_1, 3);
  EXPECT_EQ(state.live.main.preset_on[1], 1);
  EXPECT_EQ(state.live.main.preset, -1);
  EXPECT_EQ(internals(*delegate).workingState.main.preset, -1);
  EXPECT_EQ(state.live.dsp.gain_trim[0], mainTrim);
}

}  // namespace
