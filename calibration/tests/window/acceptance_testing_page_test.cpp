// A new user's first run of VOQ Calibration without hardware, on the Testing
// page: pink noise to one loudspeaker, a WAVE input looping in its transport
// range, and the auralization on headphones turned by the simulated head
// tracker, played and rendered into a file; then back to one loudspeaker
// with a mono input.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "AudioComponent.h"
#include "DisplayComponentAudio.h"
#include "NoiseComponent.h"
#include "base/clock.h"
#include "first_run_fixture.h"
#include "registered_page.h"
#include "sim/head_tracker.h"
#include "voq_speakers.h"
#include "wave_files.h"

namespace {

using first_run::FirstRun;
using first_run::forEachComponent;

constexpr double kRate = 48000.0;
constexpr int kHeadphoneBlock = 2048;  // the auralization renders in blocks of this many frames

// What the header of a WAVE file says: format tag, channels, rate, bits,
// and the frames its data chunk holds. Read here, apart from the program's
// own reader.
struct WaveHeader {
  int format = 0, channels = 0, rate = 0, bits = 0;
  int64_t frames = -1;
};

WaveHeader readWaveHeader(const juce::File& file) {
  juce::MemoryBlock bytes;
  WaveHeader header;
  if (!file.loadFileAsData(bytes) || bytes.getSize() < 12) return header;
  const auto* data = static_cast<const uint8_t*>(bytes.getData());
  const auto u16 = [data](size_t at) { return static_cast<int>(data[at] | data[at + 1] << 8); };
  const auto u32 = [data](size_t at) {
    return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
           static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
  };
  if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return header;
  for (size_t at = 12; at + 8 <= bytes.getSize();) {
    const uint32_t size = u32(at + 4);
    if (std::memcmp(data + at, "fmt ", 4) == 0 && size >= 16 && at + 24 <= bytes.getSize()) {
      header.format = u16(at + 8);
      header.channels = u16(at + 10);
      header.rate = static_cast<int>(u32(at + 12));
      header.bits = u16(at + 22);
    } else if (std::memcmp(data + at, "data", 4) == 0 && header.channels > 0 && header.bits > 0) {
      header.frames = static_cast<int64_t>(size) / (header.channels * header.bits / 8);
    }
    at += 8 + size + (size & 1u);
  }
  return header;
}

// RMS in dB of one channel of a capture, over frames [from, to).
double rmsDb(const sim::OutputCapture& capture, int channel, size_t from, size_t to) {
  double sum = 0;
  size_t n = 0;
  const auto channels = static_cast<size_t>(capture.channels);
  to = std::min(to, capture.samples.size() / channels);
  for (size_t i = from; i < to; ++i, ++n) {
    const double x = capture.samples[i * channels + static_cast<size_t>(channel)];
    sum += x * x;
  }
  return n ? 10 * std::log10(sum / static_cast<double>(n) + 1e-30) : -300;
}

// Power in dB of one channel of a capture within a band, frames [from, to):
// the squared magnitudes of the DFT bins of the band (Goertzel), summed
// over blocks of 4096 frames.
double bandPowerDb(const sim::OutputCapture& capture, int channel, size_t from, size_t to, double lowHz,
                   double highHz) {
  constexpr size_t kBlock = 4096;
  const auto channels = static_cast<size_t>(capture.channels);
  to = std::min(to, capture.samples.size() / channels);
  const double binHz = capture.sample_rate / kBlock;
  double power = 0;
  for (size_t block = from; block + kBlock <= to; block += kBlock)
    for (auto bin = static_cast<size_t>(std::ceil(lowHz / binHz)); bin * binHz < highHz; ++bin) {
      const double coefficient = 2 * std::cos(2 * juce::MathConstants<double>::pi * bin / kBlock);
      double s1 = 0, s2 = 0;
      for (size_t i = 0; i < kBlock; ++i) {
        const double s0 =
            capture.samples[(block + i) * channels + static_cast<size_t>(channel)] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
      }
      power += s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    }
  return 10 * std::log10(power + 1e-30);
}

// The card's default device table: "Sim Duplex 8x8" first, "Sim Headphones" fourth.
constexpr int kSimDuplex = 0;
constexpr int kSimHeadphones = 3;

class FirstRunTesting : public FirstRun {
 protected:
  AudioComponent& page() { return registeredPageIn<AudioComponent>(window().getDelegate().audioComponent); }
  NoiseComponent& auralization() { return page().tabHolder().auralizationTab(); }
  template <typename Widget>
  Widget& control(AudioComponent::Child number) {
    return page().child<Widget>(number);
  }
  template <typename Widget>
  Widget& tabControl(NoiseComponent::Child number) {
    return auralization().child<Widget>(number);
  }
  sim::SoundCard& card() { return simulation().card(); }
  std::shared_ptr<sim::HeadTracker> tracker() {
    return std::dynamic_pointer_cast<sim::HeadTracker>(Midi::installedPortBackend());
  }

  void choose(juce::ComboBox& box, const juce::String& item) {
    ASSERT_TRUE(input.chooseComboItem(box, item)) << box.getName() << ": " << item;
    ASSERT_EQ(box.getText(), item);
  }
  // Ticks or unticks an item of a list that ticks items, as a user does.
  void tick(MultiselectComboBox& list, const juce::String& item, bool ticked) {
    for (int k = 0; k < list.getNumItems(); ++k)
      if (list.getItem(k).text == item && list.getItem(k).isTicked != ticked) {
        EXPECT_TRUE(input.choosePopupItem(list, list.createPopupMenu(), item)) << item;
        testsupport::pumpMessagesUntil([&] { return list.getItem(k).isTicked == ticked; }, patienceMs);
        EXPECT_EQ(list.getItem(k).isTicked, ticked) << item;
        return;
      }
  }
  // Types a value into a slider's text box, as a user does.
  void typeInto(juce::Slider& slider, const juce::String& text) {
    juce::Label* box = nullptr;
    for (auto* child : slider.getChildren())
      if (auto* label = dynamic_cast<juce::Label*>(child)) box = label;
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(input.typeInto(*box, text)) << text;
  }
  // Drags one end of the transport's range from its value to another.
  void dragRangeEnd(juce::Slider& transport, double from, double to, bool start) {
    // A press just outside the end's own mark takes that end, not the
    // position the range shares it with.
    const int outside = start ? -1 : 1;
    const int y = transport.getHeight() / 2;
    input.drag(transport, {static_cast<int>(std::lround(transport.getPositionOfValue(from))) + outside, y},
               {static_cast<int>(std::lround(transport.getPositionOfValue(to))), y});
  }
  juce::File writeWave(const char* name, int channels, const std::vector<float>& samples) {
    const juce::File file(scratch.path(name));
    EXPECT_TRUE(
        writeFloatWave(file.getFullPathName().toStdString(), channels, static_cast<float>(kRate), samples));
    return file;
  }
  // Chooses a WAVE file as the input with the page's button.
  void chooseInput(const juce::File& file) {
    ui->answerChooser(file);
    input.click(control<juce::Button>(AudioComponent::wavButton));
  }
  juce::Button& startStop() { return control<juce::Button>(AudioComponent::startStopButton); }

  // Frames the newest stream has played.
  uint64_t played() {
    const auto counters = card().frameCounters();
    return counters.empty() ? 0 : counters.back();
  }
  // Lets the stream play until it has played `frames` (the audio runs on the
  // virtual clock, as fast as it can unless the test takes part in time).
  void playUntil(uint64_t frames) {
    testsupport::pumpMessagesUntil([&] { return played() >= frames; }, 20000);
    ASSERT_GE(played(), frames);
  }
  void waitUntilStopped() {
    testsupport::pumpMessagesUntil([&] { return card().frameCounters().empty(); }, patienceMs);
  }

  // The box output that drives the front centre loudspeaker.
  int frontCentreOutput() {
    const auto persona = simulation().box().persona();
    for (unsigned o = 0; o < VOQ_CHANNELS; ++o)
      if (voq_speaker_channel_of_output(o, &persona.settings.setup.speaker_format, persona.modelCode) ==
          VOQ_CH_FC)
        return static_cast<int>(o);
    return -1;
  }

  void playPinkNoiseToCentre();
  void loopWavInput();
  void auralizeWithHeadTracking();
  void renderAuralization();
  void returnToOneLoudspeaker();
};

// 7. Pink noise to FC: the box's left input, which the card's one output
// feeds, goes to FC's output alone while it plays, at the set gain.
void FirstRunTesting::playPinkNoiseToCentre() {
  clickTab(mainComponent(), "Testing");
  choose(control<juce::ComboBox>(AudioComponent::modeBox), "One Loudspeaker");
  choose(control<juce::ComboBox>(AudioComponent::signalBox), "Pink Noise");
  choose(control<juce::ComboBox>(AudioComponent::speakerBox), "FC");
  const int centre = frontCentreOutput();
  ASSERT_GE(centre, 0);
  auto& gain = control<juce::Slider>(AudioComponent::gainSlider);
  double levels[2] = {};
  int run = 0;
  for (const char* gainText : {"0", "-6"}) {
    typeInto(gain, gainText);
    EXPECT_DOUBLE_EQ(gain.getValue(), juce::String(gainText).getDoubleValue());
    const size_t streams = card().captures().size();
    input.click(startStop());
    ASSERT_TRUE(startStop().getToggleState());
    playUntil(96000);
    const auto mode = simulation().box().measurementMode().mode;
    EXPECT_EQ(mode, 2 + centre) << "the box sends its left input to FC's output alone";
    if (run == 0) screenshot("7-pink-noise");
    input.click(startStop());
    EXPECT_FALSE(startStop().getToggleState());
    waitUntilStopped();
    EXPECT_TRUE(card().frameCounters().empty()) << "Stop ends the stream";
    EXPECT_EQ(simulation().box().measurementMode().mode, 0) << "the box back in normal operation";
    const auto captures = card().captures();
    ASSERT_EQ(captures.size(), streams + 1) << "one stream";
    const auto& capture = captures.back();
    EXPECT_EQ(capture.device, kSimDuplex);
    EXPECT_EQ(capture.channels, 1) << "one output, the box's left input: nothing on the others";
    levels[run++] = rmsDb(capture, 0, 4096, 96000);
    // Pink: the same power in every octave (white noise would have 9 dB
    // more between 2 and 4 kHz than between 250 and 500 Hz).
    EXPECT_NEAR(bandPowerDb(capture, 0, 4096, 96000, 2000, 4000),
                bandPowerDb(capture, 0, 4096, 96000, 250, 500), 1.5);
  }
  EXPECT_GT(levels[0], -40.0) << "noise, well above silence";
  EXPECT_NEAR(levels[0] - levels[1], 6.0, 0.5) << "at the set gain";
}

// A mono WAVE input whose samples count their own frames: what the card
// plays shows which frames were read. The transport's range, dragged to
// 1 s .. 3 s, holds the playback: it wraps from the range's end to its start.
void FirstRunTesting::loopWavInput() {
  constexpr int kSeconds = 4;
  constexpr float kStep = 1.0f / (1 << 20);  // frame k holds (k + 1) * kStep, exactly
  std::vector<float> counting(static_cast<size_t>(kSeconds * kRate));
  for (size_t k = 0; k < counting.size(); ++k) counting[k] = static_cast<float>(k + 1) * kStep;
  choose(control<juce::ComboBox>(AudioComponent::signalBox), "Wav File");
  ui->expectAlert("ERROR!", "No .wav file loaded - Please choose one with \"Choose...\".", "OK");
  input.click(startStop());
  EXPECT_FALSE(startStop().getToggleState()) << "nothing to play yet";
  chooseInput(writeWave("counting.wav", 1, counting));
  ASSERT_EQ(control<juce::Button>(AudioComponent::wavButton).getButtonText(), "Change...");
  typeInto(control<juce::Slider>(AudioComponent::gainSlider), "0");

  auto& transport = control<juce::Slider>(AudioComponent::transportSlider);
  ASSERT_TRUE(transport.isEnabled());
  ASSERT_EQ(transport.getMaximum(), kSeconds);
  dragRangeEnd(transport, transport.getMinValue(), 1, true);
  dragRangeEnd(transport, transport.getMaxValue(), 3, false);
  ASSERT_EQ(transport.getMinValue(), 1);
  ASSERT_EQ(transport.getMaxValue(), 3);
  EXPECT_EQ(control<juce::Label>(AudioComponent::loopStartTime).getText(), "0:01");
  EXPECT_EQ(control<juce::Label>(AudioComponent::loopEndTime).getText(), "0:03");

  input.click(startStop());
  ASSERT_TRUE(startStop().getToggleState());
  playUntil(static_cast<uint64_t>(5.5 * kRate));
  testsupport::pumpMessagesUntil([] { return false; }, 2 * AudioComponent::transportIntervalMs);
  screenshot("7-wav-loop");
  input.click(startStop());
  waitUntilStopped();
  EXPECT_FALSE(startStop().getToggleState());

  // The range moved away from the play position (the file's start), which
  // moving a range leaves alone: the first frame played is that one, and
  // from the next on the playback keeps to the range.
  const auto capture = card().captures().back();
  ASSERT_EQ(capture.channels, 1);
  std::vector<int64_t> frames;
  for (float x : capture.samples)
    if (x != 0.0f || !frames.empty()) frames.push_back(std::lround(x / kStep) - 1);
  ASSERT_GT(frames.size(), 5 * kRate);
  EXPECT_EQ(frames[0], 0);
  const auto first = static_cast<int64_t>(1 * kRate), end = static_cast<int64_t>(3 * kRate);
  EXPECT_EQ(frames[1], first);
  int64_t wraps = 0, outside = 0, jumps = 0;
  for (size_t i = 1; i < frames.size(); ++i) {
    const int64_t k = frames[i], previous = frames[i - 1];
    if (k < first || k >= end) ++outside;
    if (i > 1 && k != previous + 1) (previous == end - 1 && k == first) ? ++wraps : ++jumps;
  }
  EXPECT_EQ(outside, 0) << "every frame played lies in the range";
  EXPECT_EQ(jumps, 0) << "frames in order but for the wraps";
  EXPECT_GE(wraps, 2) << "it loops";
}

// 8. The auralization on "Sim Headphones" (the Measurement page's headphone
// device) with head tracking: the mono input of step 7 does not fit the
// two-channel auralization, so a stereo noise input replaces it; its left
// channel FL alone plays, at FL's place to the front left. The simulated
// tracker is found and started, and its read-out moves as the head sweeps;
// as it reports the head turned, the read-out shows the angle and the level
// difference between the ears follows.
void FirstRunTesting::auralizeWithHeadTracking() {
  clickTab(mainComponent(), "Measurement");
  juce::ComboBox* headphones = nullptr;
  forEachComponent(measurementPage(), [&](juce::Component& c) {
    if (auto* box = dynamic_cast<juce::ComboBox*>(&c);
        box && box->getTooltip() == "Output device (to headphones)")
      headphones = box;
  });
  ASSERT_NE(headphones, nullptr);
  choose(*headphones, "Sim Headphones");

  clickTab(mainComponent(), "Testing");
  choose(control<juce::ComboBox>(AudioComponent::modeBox), "Auralization (Headphones)");
  ui->expectAlert("ERROR!", "Number of channels in .wav file does not match input format.", "OK");
  input.click(startStop());
  EXPECT_FALSE(startStop().getToggleState()) << "the mono input of step 7 does not fit";
  std::vector<float> noise(static_cast<size_t>(4 * kRate) * 2);
  uint32_t seed = 1;
  for (size_t i = 0; i < noise.size(); i += 2) {
    seed = seed * 1664525u + 1013904223u;
    noise[i] = noise[i + 1] = 0.2f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
  }
  chooseInput(writeWave("noise.wav", 2, noise));
  auto& left = control<MultiselectComboBox>(AudioComponent::leftRouting);
  auto& right = control<MultiselectComboBox>(AudioComponent::rightRouting);
  for (int k = 0; k < left.getNumItems(); ++k) tick(left, left.getItem(k).text, left.getItem(k).text == "FL");
  for (int k = 0; k < right.getNumItems(); ++k) tick(right, right.getItem(k).text, false);

  auto& tracking = tabControl<juce::Button>(NoiseComponent::trackingToggle);
  ASSERT_TRUE(tracking.isEnabled());
  if (!tracking.getToggleState()) input.click(tracking);
  ASSERT_TRUE(tracking.getToggleState());
  auto headTracker = tracker();
  ASSERT_NE(headTracker, nullptr);
  testsupport::pumpMessagesUntil([&] { return auralization().trackerState.load() == 1; }, patienceMs);
  ASSERT_EQ(auralization().trackerState.load(), 1) << "the tracker is found";
  auto& status = tabControl<juce::Label>(NoiseComponent::trackerStatus);
  testsupport::pumpMessagesUntil([&] { return status.getText() == "Tracker found"; }, patienceMs);
  EXPECT_EQ(status.getText(), "Tracker found") << "the tab says so";
  headTracker->clearLog();

  // From here the audio moves on only while the test waits on the clock.
  base::ClockParticipant participant;
  input.click(startStop());
  ASSERT_TRUE(startStop().getToggleState());
  EXPECT_EQ(count("task", "Setting up head-tracker..."), 1);
  EXPECT_EQ(auralization().trackerState.load(), 3) << "the tracker is open";
  const auto received = headTracker->receivedMessages();
  EXPECT_NE(std::find(received.begin(), received.end(), sim::kTrackerStartSettings), received.end())
      << "the tracker is started";

  auto& yawReadOut = tabControl<juce::Label>(NoiseComponent::yawReadOut);
  // Left alone, the simulated head sweeps: the read-out shows one angle
  // after another, within 30 degrees either way.
  juce::StringArray seen;
  for (int wait = 0; wait < 80 && seen.size() < 3; ++wait) {
    base_sleep_ms(100);  // the audio, which turns the rendered head, moves on
    testsupport::pumpMessagesUntil([] { return false; }, 100);
    seen.addIfNotAlreadyThere(yawReadOut.getText());
  }
  EXPECT_GE(seen.size(), 3) << seen.joinIntoString(" ").toStdString();
  for (const auto& yaw : seen) EXPECT_LE(std::abs(yaw.getIntValue()), 30) << yaw;
  const auto levelDifference = [&](float yaw) {
    headTracker->setTrajectory(sim::stillHead({yaw, 0.0f, 0.0f}));
    const float degrees = yaw * 57.29578f;
    // The tracker's report arrives in real time; the blocks that follow take it.
    testsupport::pumpMessagesUntil(
        [&] { return std::fabs(auralization().trackerAngles.read()[0] - degrees) < 0.1f; }, 3000);
    base_sleep_ms(200);
    const juce::String shown(static_cast<int>(auralization().trackerAngles.read()[0]));
    testsupport::pumpMessagesUntil([&] { return yawReadOut.getText() == shown; }, 3000);
    EXPECT_EQ(yawReadOut.getText(), shown) << "the read-out shows the reported yaw";
    const uint64_t from = played();
    base_sleep_ms(1500);
    const auto capture = card().captures().back();
    EXPECT_EQ(capture.device, kSimHeadphones);
    EXPECT_EQ(capture.channels, 2) << "binaural stereo";
    const size_t begin = from + 24000, end = from + 72000;
    const double difference = rmsDb(capture, 0, begin, end) - rmsDb(capture, 1, begin, end);
    return difference;
  };
  const double ahead = levelDifference(0.0f);
  screenshot("8-auralization");
  const double turnedOneWay = levelDifference(0.5f);
  screenshot("8-head-turned");
  const double turnedOtherWay = levelDifference(-0.5f);
  input.click(startStop());
  EXPECT_FALSE(startStop().getToggleState());
  // The driver's poll may find the tracker again at once (1, found), but
  // never opens it by itself.
  EXPECT_LE(auralization().trackerState.load(), 1) << "Stop closes the tracker's ports";
  EXPECT_GT(ahead, 1.0) << "FL to the front left: the left ear hears it louder";
  EXPECT_GT(std::fabs(turnedOneWay - ahead), 1.0) << turnedOneWay << " against " << ahead;
  EXPECT_GT(std::fabs(turnedOtherWay - ahead), 1.0) << turnedOtherWay << " against " << ahead;
  EXPECT_LT((turnedOneWay - ahead) * (turnedOtherWay - ahead), 0.0)
      << "one turn grows it, the other shrinks it";
}

// "Save..." renders the loop range of the input, 1 s .. 3 s, through the
// auralization into a 16-bit stereo WAVE file: the range rounded up to whole
// render blocks (the last block is rendered whole).
void FirstRunTesting::renderAuralization() {
  auto& transport = control<juce::Slider>(AudioComponent::transportSlider);
  dragRangeEnd(transport, transport.getMinValue(), 1, true);
  dragRangeEnd(transport, transport.getMaxValue(), 3, false);
  ASSERT_EQ(transport.getMinValue(), 1);
  ASSERT_EQ(transport.getMaxValue(), 3);
  auto& save = control<juce::Button>(AudioComponent::saveButton);
  ASSERT_TRUE(save.isEnabled());
  const juce::File rendered(scratch.path("auralized.wav"));
  ui->answerChooser(rendered);
  input.click(save);
  ASSERT_TRUE(rendered.existsAsFile());
  const WaveHeader header = readWaveHeader(rendered);
  EXPECT_EQ(header.format, 1) << "PCM";
  EXPECT_EQ(header.channels, 2);
  EXPECT_EQ(header.bits, 16);
  EXPECT_EQ(header.rate, static_cast<int>(kRate));
  const auto range = static_cast<int64_t>((transport.getMaxValue() - transport.getMinValue()) * kRate);
  EXPECT_EQ(header.frames, (range + kHeadphoneBlock - 1) / kHeadphoneBlock * kHeadphoneBlock);
  WavFormat format{};
  const auto samples = readFloatWave(rendered.getFullPathName().toStdString(), &format);
  ASSERT_EQ(format.channels, 2);
  double ears[2] = {};
  for (size_t i = 0; i < samples.size(); ++i) ears[i % 2] += double(samples[i]) * samples[i];
  EXPECT_GT(ears[0], 1e-3 * static_cast<double>(samples.size())) << "the input, auralized";
  EXPECT_GT(10 * std::log10(ears[0] / ears[1]), 1.0) << "FL, to the front left, louder in the left ear";
  screenshot("8-rendered");
}

// With the stereo input loaded a signal to one loudspeaker is refused, as
// the input does not fit it; a mono input makes it play again.
void FirstRunTesting::returnToOneLoudspeaker() {
  choose(control<juce::ComboBox>(AudioComponent::modeBox), "One Loudspeaker");
  choose(control<juce::ComboBox>(AudioComponent::signalBox), "Pink Noise");
  ui->expectAlert("ERROR!", "Number of channels in .wav file does not match input format.", "OK");
  input.click(startStop());
  EXPECT_FALSE(startStop().getToggleState()) << "refused while the stereo input is loaded";
  chooseInput(writeWave("mono.wav", 1, std::vector<float>(static_cast<size_t>(kRate), 0.1f)));
  const size_t streams = card().captures().size();
  input.click(startStop());
  ASSERT_TRUE(startStop().getToggleState());
  playUntil(48000);
  input.click(startStop());
  waitUntilStopped();
  EXPECT_EQ(card().captures().size(), streams + 1) << "the pink noise played";
}

TEST_F(FirstRunTesting, PlaysTestSignalsAndAuralizesWithHeadTracking) {
  start();
  measureThreePositions();
  if (HasFatalFailure()) return;
  playPinkNoiseToCentre();
  if (HasFatalFailure()) return;
  loopWavInput();
  if (HasFatalFailure()) return;
  auralizeWithHeadTracking();
  if (HasFatalFailure()) return;
  renderAuralization();
  if (HasFatalFailure()) return;
  returnToOneLoudspeaker();
}

}  // namespace
