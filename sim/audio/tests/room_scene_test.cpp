// Room scenes checked against hand-worked geometry and against measurements
// written out here in double precision: the direct sound's arrival, level and
// sign, the decay per band, the subwoofer's low-pass, the early impulses.

#include "sim/room_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>

#include "sim/box_persona.h"
#include "sim/default_room.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFs = 48000.0;

double db(double x) { return 20.0 * std::log10(x); }

// Mean power of the taps' spectrum over a band (dB), from a DFT at 32 frequencies.
double bandLevel(const std::vector<float>& taps, double fromHz, double toHz) {
  double power = 0.0;
  for (int i = 0; i < 32; ++i) {
    const double hz = fromHz + (toHz - fromHz) * i / 31.0;
    std::complex<double> sum = 0.0;
    for (size_t n = 0; n < taps.size(); ++n)
      sum += static_cast<double>(taps[n]) * std::polar(1.0, -2.0 * kPi * hz * static_cast<double>(n) / kFs);
    power += std::norm(sum) / 32.0;
  }
  return 10.0 * std::log10(power);
}

// The largest |tap| in [from, to).
size_t peakIn(const std::vector<float>& taps, size_t from, size_t to) {
  to = std::min(to, taps.size());
  size_t best = from;
  for (size_t k = from; k < to; ++k)
    if (std::fabs(taps[k]) > std::fabs(taps[best])) best = k;
  return best;
}

// Level (dB) of a band-limited impulse around tap k: its gain at low
// frequencies, the sum of +-16 taps.
double levelAround(const std::vector<float>& taps, size_t k) {
  double sum = 0.0;
  for (size_t i = k - 16; i <= k + 16; ++i) sum += taps[i];
  return db(std::fabs(sum));
}

// A scene of bare direct sounds: no reflections, no tail to speak of.
sim::RoomScene bareScene() {
  sim::RoomScene scene;
  scene.reflections = 0;
  scene.tail_db = -200.0f;
  return scene;
}

TEST(RoomScene, RelativeTruthOfAHandWorkedPair) {
  sim::RoomScene scene = bareScene();
  scene.positions = {{1.0, 1.0, 1.0}};
  scene.loudspeakers = {{0, {1.0, 2.0, 1.0}, 0.0f, false, false},  // 1 m
                        {3, {1.0, 3.0, 1.0}, 3.0f, true, false}};  // 2 m, +3 dB, inverted
  const sim::SceneTruth truth = sim::buildScene(scene).truth;
  const sim::PathTruth far = truth.relative(0, 1);
  EXPECT_NEAR(far.delay_ms, 1000.0 / 343.0, 1e-9);
  EXPECT_NEAR(far.gain_db, 3.0 - 20.0 * std::log10(2.0), 1e-6);
  EXPECT_TRUE(far.inverted);
  EXPECT_NEAR(truth.relative(0, 0, 0, 1).delay_ms, -1000.0 / 343.0, 1e-9);
  EXPECT_NEAR(truth.paths[0][0].delay_ms, 1000.0 / 343.0, 1e-9);
}

// Each path of the default room's taps carries its direct sound where the
// truth says, at its level and with its sign; the reflections come later and
// weaker. Subwoofers are low-passed and checked below.
TEST(RoomScene, DirectSoundsOfTheDefaultRoomMatchTheTruth) {
  const sim::RoomScene scene = sim::defaultRoomScene(sim::defaultSettings(4161).setup.speaker_format, 4161);
  const sim::SceneResponses built = sim::buildScene(scene);
  ASSERT_EQ(built.taps.size(), scene.positions.size());
  int checked = 0;
  for (size_t d = 0; d < scene.positions.size(); ++d) {
    for (size_t s = 0; s < scene.loudspeakers.size(); ++s) {
      if (scene.loudspeakers[s].subwoofer) continue;
      SCOPED_TRACE(testing::Message() << "position " << d << ", output " << scene.loudspeakers[s].output);
      const std::vector<float>& taps = built.taps[d][s];
      const sim::PathTruth& truth = built.truth.paths[d][s];
      const size_t peak = peakIn(taps, 0, taps.size());
      EXPECT_NEAR(static_cast<double>(peak), truth.delay_ms * kFs / 1000.0, 0.5);
      EXPECT_EQ(taps[peak] < 0.0f, truth.inverted);
      EXPECT_NEAR(levelAround(taps, peak), truth.gain_db, 0.05);
      ++checked;
    }
  }
  EXPECT_EQ(checked, 4 * 9);
}

// Schroeder's backward integration of the responses' energy in an octave band
// around a frequency inside each band (second-order band-pass, Audio-EQ
// Cookbook, constant 0 dB peak gain), summed over eight loudspeakers so that
// the narrow bass band holds enough noise, fitted from -5 to -25 dB and
// extended to 60 dB.
TEST(RoomScene, TheTailDecaysWithTheRt60OfEachBand) {
  sim::RoomScene scene;
  scene.reflections = 0;
  scene.tail_db = -10.0f;
  scene.rt60_ms = {300.0f, 250.0f, 200.0f, 150.0f};
  scene.positions = {{3.0, 3.0, 1.2}};
  for (int s = 0; s < 8; ++s)
    scene.loudspeakers.push_back({s, {1.0 + 0.5 * s, 5.0, 1.2}, 0.0f, false, false});
  const sim::SceneResponses built = sim::buildScene(scene);
  size_t start = 0;
  for (const sim::PathTruth& path : built.truth.paths[0])
    start = std::max(start, static_cast<size_t>((path.delay_ms + scene.tail_onset_ms + 20.0) * kFs / 1000.0));

  const double centres[sim::kRoomBands] = {45.0, 230.0, 1600.0, 8000.0};
  for (int b = 0; b < sim::kRoomBands; ++b) {
    SCOPED_TRACE(testing::Message() << "band " << b);
    const double w0 = 2.0 * kPi * centres[b] / kFs;
    const double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2.0 * w0 / std::sin(w0));
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos(w0) / a0, a2 = (1.0 - alpha) / a0;
    std::vector<double> energy;
    for (const std::vector<float>& taps : built.taps[0]) {
      energy.resize(std::max(energy.size(), taps.size()), 0.0);
      double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
      for (size_t n = 0; n < taps.size(); ++n) {
        const double x = taps[n];
        const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        energy[n] += y * y;
      }
    }
    std::vector<double> remaining(energy.size() - start);
    double sum = 0.0;
    for (size_t n = energy.size(); n-- > start;) remaining[n - start] = sum += energy[n];
    size_t at5 = 0, at25 = 0;
    for (size_t n = 0; n < remaining.size(); ++n) {
      const double level = 10.0 * std::log10(remaining[n] / remaining[0]);
      if (level > -5.0) at5 = n;
      if (level > -25.0) at25 = n;
    }
    const double rt60Ms = 3.0 * static_cast<double>(at25 - at5) / kFs * 1000.0;
    EXPECT_NEAR(rt60Ms, scene.rt60_ms[static_cast<size_t>(b)], 0.1 * scene.rt60_ms[static_cast<size_t>(b)]);
  }
}

TEST(RoomScene, SubwoofersAreLowPassed) {
  sim::RoomScene scene;
  scene.positions = {{3.0, 3.0, 1.2}};
  scene.loudspeakers = {{0, {3.0, 5.0, 1.2}, 0.0f, false, false}, {7, {2.0, 5.0, 0.3}, 0.0f, false, true}};
  const sim::SceneResponses built = sim::buildScene(scene);
  const std::vector<float>& full = built.taps[0][0];
  const std::vector<float>& sub = built.taps[0][1];
  EXPECT_LT(bandLevel(sub, 1500.0, 2500.0), bandLevel(sub, 40.0, 60.0) - 60.0);
  EXPECT_LT(bandLevel(sub, 400.0, 560.0), bandLevel(sub, 40.0, 60.0) - 30.0);  // 24 dB per octave
  EXPECT_NEAR(bandLevel(full, 1500.0, 2500.0), bandLevel(full, 40.0, 60.0), 6.0);
}

// Small impulses ahead of the direct sound at the asked distances and level;
// the scene's delay grows so that they fit after the feed.
TEST(RoomScene, EarlyImpulsesPrecedeTheDirectSound) {
  sim::RoomScene scene = bareScene();
  scene.early_impulses_ms = {10.0f, 25.0f};
  scene.positions = {{3.0, 3.0, 1.2}};
  scene.loudspeakers = {{0, {3.0, 4.0, 1.2}, 0.0f, true, false}};  // 1 m: 2.9 ms
  const sim::SceneResponses built = sim::buildScene(scene);
  const sim::PathTruth& truth = built.truth.paths[0][0];
  EXPECT_GT(built.truth.delay_ms, 25.0 - 1000.0 / 343.0);
  EXPECT_NEAR(truth.delay_ms, built.truth.delay_ms + 1000.0 / 343.0, 1e-9);

  const std::vector<float>& taps = built.taps[0][0];
  const double direct = truth.delay_ms * kFs / 1000.0;
  for (float ms : scene.early_impulses_ms) {
    SCOPED_TRACE(ms);
    const double expected = direct - ms * kFs / 1000.0;
    const auto around = static_cast<size_t>(expected);
    const size_t peak = peakIn(taps, around - 8, around + 8);
    EXPECT_NEAR(static_cast<double>(peak), expected, 0.5);
    EXPECT_LT(taps[peak], 0.0f);  // the loudspeaker's polarity
    EXPECT_NEAR(levelAround(taps, peak) - truth.gain_db, scene.early_impulse_db, 0.05);
  }
}

// The default room of each model's default format: a loudspeaker on every
// output the format uses, subwoofers on the sub outputs, the right surround
// inverted, everything inside the walls.
TEST(DefaultRoom, HasALoudspeakerOnEveryOutputOfTheFormat) {
  struct Case {
    uint16_t model;
    std::vector<int> outputs;
    std::vector<int> subwoofers;
  } cases[] = {
      {577, {0, 1}, {}},
      {2113, {0, 1, 2, 3, 4, 7}, {7}},
      {4161, {0, 1, 2, 3, 4, 9, 10, 11, 12, 15}, {15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    const sim::RoomScene scene =
        sim::defaultRoomScene(sim::defaultSettings(c.model).setup.speaker_format, c.model);
    std::vector<int> outputs, subwoofers;
    for (const sim::SceneLoudspeaker& s : scene.loudspeakers) {
      outputs.push_back(s.output);
      if (s.subwoofer) subwoofers.push_back(s.output);
      EXPECT_EQ(s.inverted, s.output == 4);
      EXPECT_TRUE(s.position.x > 0.0 && s.position.x < scene.size.x);
      EXPECT_TRUE(s.position.y > 0.0 && s.position.y < scene.size.y);
      EXPECT_TRUE(s.position.z > 0.0 && s.position.z < scene.size.z);
    }
    EXPECT_EQ(outputs, c.outputs);
    EXPECT_EQ(subwoofers, c.subwoofers);
    EXPECT_GE(scene.positions.size(), 3u);
    for (float rt60 : scene.rt60_ms) EXPECT_LE(rt60, 300.0f);
  }
}

}  // namespace
