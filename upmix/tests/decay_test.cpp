#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "decay_internal.h"

namespace {

// The first clarity band's room: 40 ms early window, -3 dB, 800 ms.
M2nDecayParams bandZero() {
  M2nDecayParams p{};
  p.makeup = 0.0f;
  p.er_ms = 40.0f;
  p.r_gain_dB = -3.0f;
  p.r_rt60_ms = 800.0f;
  p.suppression = 0.0f;
  p.exponent_a = 0.0f;
  p.exponent_b = 2.0f;
  p.knee1 = 1.0f;
  p.knee2 = 1.2f;
  p.floor = -10.0f;
  p.rise = 10.0f;
  p.fall = 40.0f;
  return p;
}

// Model whose gain is the bare ratio: no hold, knee factor 1, G = s.
M2nDecayParams bareRatio() {
  M2nDecayParams p = bandZero();
  p.flags = M2N_DECAY_NO_HOLD | M2N_DECAY_FIXED_KNEE;
  p.knee1 = 0.0f;
  p.exponent_a = 0.0f;
  p.exponent_b = 1.0f;
  p.floor = -400.0f;
  p.rise = 0.0f;
  p.fall = 0.0f;
  return p;
}

struct Designed {
  M2nDecayModel model{};
  M2nDecayHistory history{};
  explicit Designed(const M2nDecayParams& p, int frame = 512, float fs = 48000.0f) {
    m2n_decay_model_init(&model, &history, &p, frame, fs);
  }
};

// Kernel as a recursion: C(z) = H1(z) (1 - r z^-1) / (1 - (1 - g) r z^-1), the
// truncated room model times the inverse of the full one.
std::vector<double> kernelByRecursion(int window, double g, double r) {
  std::vector<double> h1(M2N_DECAY_TAPS, 0.0), c(M2N_DECAY_TAPS, 0.0);
  h1[0] = 1.0;
  for (int j = 1; j < window && j < M2N_DECAY_TAPS; ++j) h1[j] = g * std::pow(r, j);
  for (int i = 0; i < M2N_DECAY_TAPS; ++i)
    c[i] = h1[i] - (i > 0 ? r * h1[i - 1] : 0.0) + (i > 0 ? (1.0 - g) * r * c[i - 1] : 0.0);
  return c;
}

}  // namespace

TEST(DecayModel, KernelMatchesTheInverseRoomModel) {
  struct Case {
    const char* label;
    float er_ms, r_gain_dB, r_rt60_ms, fs;
    int frame;
  } cases[] = {
      {"clarity band 0 at 48 kHz", 40, -3, 800, 48000, 512},
      {"short room at 44.1 kHz", 25, -6, 300, 44100, 512},
      {"long window at 96 kHz", 120, -1, 1500, 96000, 1024},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    M2nDecayParams p = bandZero();
    p.er_ms = k.er_ms;
    p.r_gain_dB = k.r_gain_dB;
    p.r_rt60_ms = k.r_rt60_ms;
    Designed d(p, k.frame, k.fs);
    const double perMs = k.fs / 1000.0;
    const int window = static_cast<int>(std::lround(k.er_ms * perMs / k.frame));
    const double g = std::pow(10.0, k.r_gain_dB / 10.0);
    const double r = std::pow(10.0, -6.0 * k.frame / (perMs * k.r_rt60_ms));
    const std::vector<double> ref = kernelByRecursion(window, g, r);
    for (int i = 0; i < M2N_DECAY_TAPS; ++i) EXPECT_NEAR(d.model.kernel[i], ref[i], 1e-6) << "tap " << i;
    // Inside the early window nothing is predicted; the first late tap
    // subtracts the tail step g r^K.
    EXPECT_FLOAT_EQ(d.model.kernel[0], 1.0f);
    for (int i = 1; i < window; ++i) EXPECT_NEAR(d.model.kernel[i], 0.0, 1e-7);
    EXPECT_NEAR(d.model.kernel[window], -g * std::pow(r, window), 1e-6);
  }
}

TEST(DecayModel, HandWorkedCaseAndSteadyStateKnees) {
  // 40 ms at 48 kHz in 512-sample blocks: K = round(3.75) = 4 blocks;
  // r = 10^-0.08 per block, g = 10^-0.3.
  Designed d(bandZero());
  const double g = std::pow(10.0, -0.3), r = std::pow(10.0, -0.08);
  EXPECT_NEAR(d.model.kernel[4], -0.239883, 1e-6);
  // Steady state = H1(1) H2(1) of the truncated model and the inverse.
  const double u = (1.0 + g * (r + r * r + r * r * r)) * (1.0 - r) / (1.0 - (1.0 - g) * r);
  EXPECT_NEAR(u, 0.5900, 1e-4);
  EXPECT_NEAR(d.model.knee_factor1, std::pow(u, -0.5), 1e-5);  // knee1 = 1
  EXPECT_NEAR(d.model.knee_factor2, std::pow(u, -0.6), 1e-5);  // knee2 = 1.2
  EXPECT_NEAR(d.model.hold_threshold, std::pow(u, 0.5), 1e-5);
  EXPECT_NEAR(d.model.floor, std::pow(10.0, -0.5), 1e-7);
  EXPECT_NEAR(d.model.rise_coefficient, 1.0 - std::exp(-512.0 / 480.0), 1e-6);
  EXPECT_NEAR(d.model.fall_coefficient, 1.0 - std::exp(-512.0 / 1920.0), 1e-6);

  // With the suppression factor in the steady state, alpha = 1 leaves it.
  M2nDecayParams p = bandZero();
  p.flags = M2N_DECAY_SUPPRESSED_STEADY;
  Designed s(p);
  EXPECT_NEAR(s.model.knee_factor1, d.model.knee_factor1, 1e-6);
  // A strong suppression is limited so that the steady state stays >= 0.01.
  p.suppression = 20.0f;
  Designed strong(p);
  EXPECT_NEAR(strong.model.hold_threshold, std::sqrt(0.01), 1e-5);
}

TEST(DecayModel, EarlyWindowOfAllBlocksLeavesNoTail) {
  M2nDecayParams p = bandZero();
  p.er_ms = 140 * 512 / 48.0f + 50.0f;
  p.makeup = 3.0f;
  Designed d(p);
  EXPECT_FLOAT_EQ(d.model.kernel[0], 1.0f);
  for (int i = 1; i < M2N_DECAY_TAPS; ++i) EXPECT_NEAR(d.model.kernel[i], 0.0f, 1e-12);
  EXPECT_FLOAT_EQ(d.model.knee_factor1, 1.0f);
  EXPECT_FLOAT_EQ(d.model.hold_threshold, 1.0f);
  float gain = 0.0f;
  for (int b = 0; b < 200; ++b) gain = m2n_decay_gain(&d.model, &d.history, b % 7 == 0 ? 5.0f : 0.01f * b);
  EXPECT_NEAR(gain, std::pow(10.0, 3.0 / 20.0), 1e-4);
}

TEST(DecayModel, ReverbGainAboveZeroDecibelsIsCapped) {
  M2nDecayParams p = bandZero();
  p.r_gain_dB = 0.0f;
  Designed zero(p);
  p.r_gain_dB = 4.5f;
  Designed above(p);
  for (int i = 0; i < M2N_DECAY_TAPS; ++i) EXPECT_EQ(above.model.kernel[i], zero.model.kernel[i]);
}

TEST(DecayModel, EmptyHistoryGivesRatioOneOrTheFloorForSilence) {
  Designed loud(bareRatio());
  EXPECT_FLOAT_EQ(m2n_decay_gain(&loud.model, &loud.history, 2.5f), 1.0f);
  Designed silent(bareRatio());
  EXPECT_FLOAT_EQ(m2n_decay_gain(&silent.model, &silent.history, 0.0f), 1e-10f);
}

TEST(DecayModel, FixedGainFlagReturnsExactlyOne) {
  M2nDecayParams p = bandZero();
  p.flags = M2N_DECAY_FIXED_GAIN;
  p.makeup = 6.0f;  // ignored
  Designed d(p);
  d.history.gain = 0.3f;
  for (float x : {0.0f, 1.0f, 1e6f, 0.5f}) {
    EXPECT_EQ(m2n_decay_gain(&d.model, &d.history, x), 1.0f);
    EXPECT_EQ(d.history.gain, 1.0f);
  }
}

TEST(DecayModel, StationaryPowerKeepsUnityAndADecayingTailIsPulledDown) {
  Designed d(bandZero());
  const double r = std::pow(10.0, -0.08);
  float gain = 0.0f;
  for (int b = 0; b < 300; ++b) gain = m2n_decay_gain(&d.model, &d.history, 1.0f);
  EXPECT_NEAR(gain, 1.0f, 1e-3);

  // The direct sound stops; what remains is the model's own tail.
  float lowest = 1.0f;
  for (int b = 1; b < 30; ++b) {
    gain = m2n_decay_gain(&d.model, &d.history, static_cast<float>(0.5 * std::pow(r, b + 4)));
    lowest = std::min(lowest, gain);
  }
  EXPECT_LT(lowest, 0.5f);
  EXPECT_GE(lowest, d.model.floor - 1e-6f);
}

TEST(DecayModel, RedesignKeepsTheHistory) {
  Designed d(bandZero());
  for (int b = 0; b < 20; ++b) m2n_decay_gain(&d.model, &d.history, 1.0f + b);
  const M2nDecayHistory before = d.history;
  M2nDecayParams p = bandZero();
  p.r_rt60_ms = 300.0f;
  m2n_decay_model_design(&d.model, &p);
  EXPECT_EQ(0, std::memcmp(&before, &d.history, sizeof before));
}

// A parameter record applied on the audio thread redesigns every model; the
// kernel, the costly part, is computed again only when the window, the tail,
// the rate or the frame changed, and a chain of redesigns ends where a fresh
// design of the last record does.
TEST(DecayModel, RedesignComputesTheKernelOnlyWhenItsInputsChanged) {
  Designed d(bandZero());
  M2nDecayParams p = bandZero();
  p.knee2 = 0.5f;  // not an input of the kernel
  d.model.kernel[3] = 42.0f;
  m2n_decay_model_design(&d.model, &p);
  EXPECT_EQ(d.model.kernel[3], 42.0f);

  struct Change {
    const char* label;
    void (*apply)(M2nDecayParams&, M2nDecayModel&);
  };
  const Change changes[] = {
      {"early window", [](M2nDecayParams& q, M2nDecayModel&) { q.er_ms = 60.0f; }},
      {"tail gain", [](M2nDecayParams& q, M2nDecayModel&) { q.r_gain_dB = -6.0f; }},
      {"reverberation time", [](M2nDecayParams& q, M2nDecayModel&) { q.r_rt60_ms = 300.0f; }},
      {"frame", [](M2nDecayParams&, M2nDecayModel& m) { m.frame = 256; }},
      {"rate", [](M2nDecayParams&, M2nDecayModel& m) { m.fs = 44100.0f; }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.label);
    Designed chained(bandZero());
    M2nDecayParams q = p;
    change.apply(q, chained.model);
    m2n_decay_model_design(&chained.model, &q);
    Designed fresh(q, chained.model.frame, chained.model.fs);
    EXPECT_EQ(0, std::memcmp(&chained.model, &fresh.model, sizeof fresh.model));
  }
}
