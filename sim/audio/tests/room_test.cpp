// Full-duplex runs through the simulated room, checked against a reference
// computed here in double precision from what the card played, the box
// settings and the responses.

#include "sim/room.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>

#include "base/clock.h"
#include "sim/box_room_routing.h"
#include "sim/box_routing.h"
#include "sim/clock.h"
#include "sim/play_and_record.h"
#include "sim/sound_card.h"
#include "testsupport/signals.h"
#include "voq.h"

namespace {

using testsupport::gaussianNoise;

constexpr int kBlock = 256;

struct Recorded {
  std::vector<float> recording;  // recChannels per frame
  sim::OutputCapture played;
};

class SimulatedRoom : public ::testing::Test {
 protected:
  // Plays `excitation` (channels per frame) through the default duplex device
  // and records as long; `poll` runs every 10 ms with the recorded frames.
  Recorded run(const std::vector<float>& excitation, int channels, int recChannels,
               const std::function<void(int64_t)>& poll = {}) {
    card_.install();
    card_.setRoom(room_.get());
    Recorded result{sim::playAndRecord(excitation, channels, recChannels, kBlock, poll), {}};
    EXPECT_EQ(result.recording.size(), excitation.size() / static_cast<size_t>(channels) * recChannels);
    if (recChannels > 0) result.played = card_.captures().back();
    return result;
  }

  void makeRoom(const sim::Room::Settings& settings) { room_ = std::make_unique<sim::Room>(settings); }

  sim::VirtualClockScope clock_;
  base::ClockParticipant participant_;
  std::unique_ptr<sim::Room> room_;
  sim::SoundCard card_;
};

// The reference chain: sound-card output -> box -> loudspeakers -> responses.
struct Reference {
  const Recorded& run;
  std::vector<sim::Room::ModeChange> modes;  // empty: normal operation throughout
  uint16_t leftMap = 1;
  uint16_t rightMap = 2;
  bool box = true;
  double gain[sim::kBoxOutputs];
  int64_t delay[sim::kBoxOutputs] = {};
  std::vector<float> responses[sim::kBoxOutputs];  // to microphone 0

  explicit Reference(const Recorded& r) : run(r) { std::fill(std::begin(gain), std::end(gain), 1.0); }

  double played(int64_t roomFrame, int channel) const {
    const auto frame = static_cast<int64_t>(std::llround(roomFrame - run.played.room_origin));
    const int64_t frames = static_cast<int64_t>(run.played.samples.size()) / run.played.channels;
    if (channel >= run.played.channels || frame < 0 || frame >= frames) return 0.0;
    return run.played.samples[static_cast<size_t>(frame * run.played.channels + channel)];
  }

  int modeAt(int64_t roomFrame) const {
    int mode = 0;
    for (const auto& change : modes)
      if (change.room_frame <= roomFrame) mode = change.mode;
    return mode;
  }

  // What box output o sends its loudspeaker for room frame m (before its delay).
  double boxOutput(int o, int64_t m) const {
    if (!box) return played(m, o);
    const int mode = modeAt(m);
    if (mode >= 2 && mode < 2 + sim::kBoxOutputs) return mode - 2 == o ? played(m, 0) : 0.0;
    return ((leftMap >> o) & 1 ? played(m, 0) : 0.0) + ((rightMap >> o) & 1 ? played(m, 1) : 0.0);
  }

  double microphone(int64_t n) const {
    double sum = 0.0;
    for (int o = 0; o < sim::kBoxOutputs; ++o)
      for (size_t k = 0; k < responses[o].size(); ++k)
        if (responses[o][k] != 0.0f)
          sum += responses[o][k] * gain[o] * boxOutput(o, n - static_cast<int64_t>(k) - delay[o]);
    return sum;
  }

  // Largest difference between the recording (microphone 0 on channel 0) and the reference.
  double worstError(int recChannels) const {
    const double origin = recordingOrigin(run);
    double worst = 0.0;
    const size_t frames = run.recording.size() / static_cast<size_t>(recChannels);
    for (size_t r = 0; r < frames; ++r) {
      const double expected = microphone(static_cast<int64_t>(origin) + static_cast<int64_t>(r));
      worst = std::max(worst, std::fabs(run.recording[r * static_cast<size_t>(recChannels)] - expected));
    }
    return worst;
  }

  // Room frame heard by recorded frame 0 of a run without pre-roll: the output
  // is heard one block plus the output latency after its callback, the input
  // is delivered the input latency after it was heard.
  static double recordingOrigin(const Recorded& r) {
    const sim::SoundCard::Settings card;
    return r.played.room_origin - kBlock - card.output_latency_frames - card.input_latency_frames;
  }
};

std::vector<float> response(std::initializer_list<std::pair<double, float>> paths) {
  std::vector<float> taps;
  for (const auto& [delay, gain] : paths) sim::addPath(taps, delay, gain);
  return taps;
}

// The measurement switches the box to the next loudspeaker while the
// excitation plays: each stretch records the excitation through that
// loudspeaker's response, and the tails ring on across the switches.
class MeasurementStretches : public SimulatedRoom {
 protected:
  static constexpr int64_t kStretch = 9600;

  // Runs the excitation with the room routed by `routing`; `switchTo` sets the
  // box's measurement mode from the task's polls.
  void measure(const sim::BoxRouting& routing, const std::function<void(int)>& switchTo) {
    if (!room_) makeRoom({});
    room_->setRouting(&routing);
    for (int o = 0; o < 3; ++o) room_->setResponse(0, o, 0, h_[o]);
    switchTo(2);
    int mode = 2;
    const std::vector<float> excitation = gaussianNoise(5, 3 * kStretch, 0.1f);
    const Recorded r = run(excitation, 1, 1, [&](int64_t recorded) {
      if (recorded > (mode - 1) * kStretch && mode < 4) switchTo(++mode);
    });

    Reference reference(r);
    reference.modes = room_->modeLog();
    ASSERT_EQ(reference.modes.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(reference.modes[static_cast<size_t>(i)].mode, 2 + i);
    for (int o = 0; o < 3; ++o) reference.responses[o] = h_[o];
    EXPECT_LT(reference.worstError(1), 1e-5);

    // The card captured exactly what was played.
    ASSERT_GE(r.played.samples.size(), excitation.size());
    EXPECT_TRUE(std::equal(excitation.begin(), excitation.end(), r.played.samples.begin()));
  }

  const std::vector<float> h_[3] = {response({{40.0, 0.8f}, {300.0, -0.3f}}),
                                    response({{95.5, -0.6f}, {500.0, 0.2f}}),  // fractional delay, inverted
                                    response({{20.0, 0.4f}})};
};

TEST_F(MeasurementStretches, ScriptedBoxSelectsOneLoudspeakerPerStretch) {
  sim::ScriptedBoxRouting box;
  measure(box, [&](int mode) { box.setMeasurementMode(mode); });
}

// The same through the simulated box: the task writes the mode over HID, and
// the box logs the card's frame counter with each write.
TEST_F(MeasurementStretches, SimulatedBoxSelectsOneLoudspeakerPerStretch) {
  sim::Box box;
  sim::BoxBackendScope backend(box);
  voq_device device{};
  ASSERT_EQ(voq_open(&device), VOQ_OK);
  const sim::BoxRoomRouting routing(box);
  makeRoom({});
  sim::connectBoxToRoom(box, routing, *room_, card_);
  measure(routing, [&](int mode) {
    ASSERT_EQ(voq_hid_write_u8x2(device.hid, voq_hid_address(0, 4), static_cast<uint8_t>(mode), 0), 0);
  });
  voq_close(&device);

  const std::vector<sim::ModeRecord> log = box.modeLog();
  ASSERT_EQ(log.size(), 3u);
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(log[i].mode, static_cast<int>(2 + i));
    ASSERT_EQ(log[i].frames.size(), 1u);
    // Written at the first 10 ms poll past the switch point.
    EXPECT_GE(log[i].frames[0], i * kStretch);
    EXPECT_LT(log[i].frames[0], i * kStretch + 480 + 256);
  }
}

// Normal operation: the left and right inputs drive the outputs of fl_map and
// fr_map; with preset 0's trim each output gets its gain, delay and polarity.
// The microphone position chooses the responses.
TEST_F(SimulatedRoom, NormalOperationFollowsTheMapsAndTheTrim) {
  sim::Room::Settings settings;
  settings.positions = 2;
  settings.box_latency_frames = 10;
  settings.box_gain_db = -3.0f;
  makeRoom(settings);
  sim::ScriptedBoxRouting box;
  box.setMaps(0b101, 0b110);
  box.setTrimEnabled(true);
  box.setOutputTrim(0, {-6.0f, 1.0f, false});
  box.setOutputTrim(1, {0.0f, 0.0f, true});
  box.setOutputTrim(2, {2.5f, 0.5f, false});
  room_->setRouting(&box);
  const std::vector<float> h[3] = {response({{30.0, 0.5f}}), response({{60.0, 0.7f}, {61.25, 0.1f}}),
                                   response({{10.0, 0.3f}, {200.0, 0.3f}})};
  for (int o = 0; o < 3; ++o) {
    room_->setResponse(0, o, 0, response({{5.0, 1.0f}}));  // another position
    room_->setResponse(1, o, 0, h[o]);
  }
  room_->setPosition(1);

  const Recorded r = run(gaussianNoise(8, 2 * 12000, 0.1f), 2, 1);
  Reference reference(r);
  reference.leftMap = 0b101;
  reference.rightMap = 0b110;
  const double boxGain = std::pow(10.0, -3.0 / 20.0);
  const double trimDb[3] = {-6.0, 0.0, 2.5};
  const int64_t trimFrames[3] = {48, 0, 24};
  for (int o = 0; o < 3; ++o) {
    reference.gain[o] = boxGain * std::pow(10.0, trimDb[o] / 20.0) * (o == 1 ? -1.0 : 1.0);
    reference.delay[o] = 10 + trimFrames[o];
    reference.responses[o] = h[o];
  }
  EXPECT_LT(reference.worstError(1), 1e-5);
}

TEST_F(SimulatedRoom, WithoutABoxEachOutputDrivesItsLoudspeaker) {
  makeRoom({});
  const std::vector<float> h[2] = {response({{12.0, 0.9f}}), response({{77.0, -0.4f}})};
  for (int o = 0; o < 2; ++o) room_->setResponse(0, o, 0, h[o]);
  const Recorded r = run(gaussianNoise(9, 2 * 6000, 0.1f), 2, 1);
  Reference reference(r);
  reference.box = false;
  for (int o = 0; o < 2; ++o) reference.responses[o] = h[o];
  EXPECT_LT(reference.worstError(1), 1e-5);
}

// The noise floor and the microphone gain set the level of a silent room; a
// silent microphone gives zeros; a loud one clips at full scale.
TEST_F(SimulatedRoom, NoiseFloorMicrophoneGainAndClipping) {
  sim::Room::Settings settings;
  settings.noise_dbfs = -60.0f;
  settings.microphone_gain_db = 6.0f;
  settings.microphones = 2;
  makeRoom(settings);
  const Recorded quiet = run(std::vector<float>(48000, 0.0f), 1, 2);
  double energy[2] = {};
  for (size_t i = 0; i < quiet.recording.size(); ++i)
    energy[i % 2] += double{quiet.recording[i]} * quiet.recording[i];
  const double expectedRms = std::pow(10.0, -54.0 / 20.0);
  for (double e : energy) EXPECT_NEAR(std::sqrt(e / 48000.0), expectedRms, 0.05 * expectedRms);

  room_->setMicrophoneGainDb(-INFINITY);
  const Recorded silent = run(std::vector<float>(4800, 0.0f), 1, 1);
  for (float v : silent.recording) ASSERT_EQ(v, 0.0f);

  room_->setMicrophoneGainDb(60.0f);
  room_->setResponse(0, 0, 0, response({{0.0, 1.0f}}));
  const Recorded loud = run(gaussianNoise(3, 4800, 0.1f), 1, 1);
  const auto [low, high] = std::minmax_element(loud.recording.begin(), loud.recording.end());
  EXPECT_EQ(*low, -1.0f);
  EXPECT_EQ(*high, 1.0f);
}

// Long dense responses (a decaying noise tail) ring on in the microphone as
// the reference computes them, also when a loudspeaker starts again after
// falling silent for longer than its response.
TEST_F(SimulatedRoom, LongResponsesRingOnAcrossSilences) {
  makeRoom({});
  std::vector<float> h[2];
  h[0] = gaussianNoise(11, 3000, 0.05f);
  for (size_t k = 0; k < h[0].size(); ++k) h[0][k] *= std::exp(-static_cast<float>(k) / 800.0f);
  h[1] = response({{7.0, 0.5f}, {1500.5, 0.3f}});
  for (int o = 0; o < 2; ++o) room_->setResponse(0, o, 0, h[o]);

  constexpr int64_t kFrames = 12000;
  std::vector<float> excitation(2 * kFrames, 0.0f);
  const std::vector<float> noise = gaussianNoise(12, kFrames, 0.1f);
  for (int64_t f = 0; f < kFrames; ++f) {
    const bool first = f < 1200 || (f >= 8000 && f < 9200);  // a gap of 6800 frames
    const bool second = f >= 3000 && f < 4000;
    excitation[static_cast<size_t>(2 * f)] = first ? noise[static_cast<size_t>(f)] : 0.0f;
    excitation[static_cast<size_t>(2 * f + 1)] = second ? noise[static_cast<size_t>(f)] : 0.0f;
  }
  const Recorded r = run(excitation, 2, 1);
  Reference reference(r);
  reference.box = false;
  for (int o = 0; o < 2; ++o) reference.responses[o] = h[o];
  EXPECT_LT(reference.worstError(1), 1e-5);
}

// A sine of amplitude A at the microphone gains the third harmonic
// amount * A^3 / 4 and a fundamental of A + 3 * amount * A^3 / 4, measured by
// a DFT over whole periods.
TEST_F(SimulatedRoom, CubicDistortionAddsTheThirdHarmonicItPredicts) {
  constexpr double kPi = 3.14159265358979323846;
  constexpr double kHz = 1000.0;
  constexpr double kPlayed = 0.8;
  constexpr double kPath = 0.5;
  std::vector<float> sine(9600);
  for (size_t n = 0; n < sine.size(); ++n)
    sine[n] = static_cast<float>(kPlayed * std::sin(2.0 * kPi * kHz * static_cast<double>(n) / 48000.0));
  const auto amplitudeAt = [&](const std::vector<float>& x, double hz) {
    std::complex<double> sum = 0.0;
    constexpr size_t kFrom = 4800, kCount = 2400;  // 50 periods of 1 kHz
    for (size_t n = kFrom; n < kFrom + kCount; ++n)
      sum += static_cast<double>(x[n]) * std::polar(1.0, -2.0 * kPi * hz * static_cast<double>(n) / 48000.0);
    return 2.0 * std::abs(sum) / kCount;
  };

  for (float amount : {0.0f, 0.2f, 1.0f}) {
    SCOPED_TRACE(amount);
    makeRoom({});
    room_->setResponse(0, 0, 0, response({{10.0, static_cast<float>(kPath)}}));
    room_->setCubicDistortion(amount);
    const Recorded r = run(sine, 1, 1);
    const double a = kPlayed * kPath;
    EXPECT_NEAR(amplitudeAt(r.recording, kHz), a + 3.0 * amount * a * a * a / 4.0, 1e-5);
    const double third = amplitudeAt(r.recording, 3.0 * kHz);
    if (amount == 0.0f) {
      EXPECT_LT(third, 1e-6);
    } else {
      EXPECT_NEAR(20.0 * std::log10(third), 20.0 * std::log10(amount * a * a * a / 4.0), 0.01);
    }
  }
}

// With the mode on, each stream that recorded moves the microphone on, round
// the positions; a stream that only plays leaves it; setPosition still sets
// the position the next stream hears.
TEST_F(SimulatedRoom, MicrophoneMovesOnAfterEachRecordingStream) {
  sim::Room::Settings settings;
  settings.positions = 3;
  settings.advance_each_stream = true;
  makeRoom(settings);
  for (int d = 0; d < 3; ++d)
    room_->setResponse(d, 0, 0, response({{5.0, 0.1f * static_cast<float>(d + 1)}}));
  std::vector<float> impulse(2048, 0.0f);
  impulse[0] = 1.0f;
  const auto heard = [&] {
    const Recorded r = run(impulse, 1, 1);
    return *std::max_element(r.recording.begin(), r.recording.end());
  };
  EXPECT_FLOAT_EQ(heard(), 0.1f);
  EXPECT_FLOAT_EQ(heard(), 0.2f);
  run(impulse, 1, 0);
  EXPECT_FLOAT_EQ(heard(), 0.3f);
  EXPECT_FLOAT_EQ(heard(), 0.1f);
  room_->setPosition(2);
  EXPECT_FLOAT_EQ(heard(), 0.3f);
  EXPECT_EQ(room_->position(), 0);
}

}  // namespace

// What the room reads of the simulated box follows its settings: maps and
// preset 0's switches planted as encoded bytes, an output written over HID.
TEST(BoxRoomRouting, FollowsTheBoxSettings) {
  sim::VirtualClockScope clock;
  sim::Box box(sim::defaultPersona(4161));
  const sim::BoxRoomRouting routing(box);

  box.setValue(7, 2, {0}, {0x05, 0x00});  // fl_map: outputs 0 and 2
  box.setValue(7, 2, {1}, {0x0A, 0x80});  // fr_map: outputs 1, 3 and 15
  box.setValue(2, 10, {0}, {0x04});       // preset 0: trim only
  EXPECT_EQ(routing.leftMap(), 0x0005);
  EXPECT_EQ(routing.rightMap(), 0x800A);
  EXPECT_TRUE(routing.trimEnabled());

  sim::BoxBackendScope backend(box);
  voq_device device{};
  ASSERT_EQ(voq_open(&device), VOQ_OK);
  ASSERT_EQ(voq_set_output(&device, 1, 0, 3, -6.0f, 1.25f), VOQ_OK);
  ASSERT_EQ(voq_set_output(&device, 0, 0, 4, -20.1f, -0.5f), VOQ_OK);
  voq_close(&device);

  const sim::BoxOutputTrim three = routing.outputTrim(3);
  EXPECT_FLOAT_EQ(three.gain_db, -6.0f);
  EXPECT_FLOAT_EQ(three.delay_ms, 1.25f);
  EXPECT_TRUE(three.inverted);
  const sim::BoxOutputTrim four = routing.outputTrim(4);
  EXPECT_TRUE(std::isinf(four.gain_db) && four.gain_db < 0);  // -20.1 dB is off
  EXPECT_FLOAT_EQ(four.delay_ms, -0.5f);
  EXPECT_FALSE(four.inverted);
  EXPECT_FLOAT_EQ(routing.outputTrim(99).gain_db, 0.0f);

  box.setValue(2, 10, {0}, {0x03});
  EXPECT_FALSE(routing.trimEnabled());
}
