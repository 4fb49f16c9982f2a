// The test-signal callback driven block by block with no stream: what each
// signal type plays, the levels, the two-channel preparation and output, the
// WAVE input on one loudspeaker, and the headphone path (response following,
// depth immersion, the head step and the renderer's update), each checked
// against a computation of the test's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

#include "auralization_params.h"
#include "binaural_responses.h"
#include "cal.h"
#include "ht.h"
#include "kv_hrtf.h"
#include "kv_rirconv.h"
#include "responses_rig.h"
#include "stereo_upmix_engine.h"
#include "test_signal_block.h"

namespace {

constexpr int kBlock = 2048;
constexpr double kFs = 48000.0;
constexpr double kPi = 3.14159265358979323846;
constexpr int kWhiteNoise = 1;
constexpr int kTone = 11;
constexpr int kWavFile = 13;
constexpr int kSoundcard = 17;

double dbGain(double db) { return std::pow(10.0, db / 20.0); }

class TestSignalCallback : public ResponsesRig {
 protected:
  TestSignalCallback() {
    cal_main_state()->fs = static_cast<float>(kFs);
    cal_resetgenerators(cal_main_buffers());
    NoiseSettings& n = noise();
    n.type = kWhiteNoise;
    n.mode = 0;
    n.freq_Hz = 1000.0f;
    n.time_ms = 100.0f;
    n.bandwidth_oct = 1.0f;
    n.auralization_select = 0;
    n.tracking_tuning[0] = 1.0f;
    live().measurement.sfreq_Hz = static_cast<float>(kFs);
    live().dsp.gain_dB = 0.0f;
  }

  NoiseSettings& noise() { return live().noise; }

  // One block of `channels` interleaved outputs after the output offset
  // (input: two interleaved channels, or none).
  std::vector<float> block(int channels, const std::vector<float>& input = {}, int n = kBlock) {
    playback.play_channels = channels;
    playback.rec_channels = 2;
    std::vector<float> out(static_cast<size_t>(n) * (playback.output_offset + channels), -7.0f);
    programState().publishPlaybackSettings();  // as the message thread does when the project changes
    EXPECT_EQ(CALDelegate::testSignalCallback(input.empty() ? nullptr : input.data(), out.data(),
                                              static_cast<unsigned long>(n), nullptr, 0, &playback),
              paContinue);
    return out;
  }

  static std::vector<float> channel(const std::vector<float>& frames, int channels, int c) {
    std::vector<float> out;
    for (size_t i = c; i < frames.size(); i += channels) out.push_back(frames[i]);
    return out;
  }

  // Two channels of noise, interleaved, as the sound card records them.
  std::vector<float> stereoNoise(int n = kBlock) {
    std::normal_distribution<float> gauss(0.0f, 0.2f);
    std::vector<float> frames(2 * static_cast<size_t>(n));
    for (float& x : frames) x = gauss(random);
    return frames;
  }

  // The eight convolvers for blocks of 2048 and responses of `length`; all
  // responses (current and target) silent.
  void setUpConvolvers(int length) {
    CALProgramState& state = programState();
    cal_main_state()->ir_len = length;
    for (RirConvolver& c : state.auralizationConvolvers) {
      kv_rirconv_free(&c.setup, &c.filter, &c.work);
      ASSERT_EQ(kv_rirconv_init(&c.setup, &c.filter, &c.work, kBlock, length), 0);
    }
    std::fill(state.auralizationCurrent.begin(), state.auralizationCurrent.end(), 0.0f);
    std::fill(state.auralizationResponses.begin(), state.auralizationResponses.end(), 0.0f);
  }
  // A response that is one sample of `value` at time 0.
  static void setImpulse(std::vector<float>& responses, int input, int part, int ear, float value) {
    responses[static_cast<size_t>(auralizationSlot(input, part, ear)) * CAL_RESPONSE_SLOT_SAMPLES] = value;
  }

  PlayrecState playback;
  std::mt19937 random{11};
};

// ==== Sources and levels ====

// The spectrum of a block of 2048 samples (radix-2 FFT, double).
std::vector<std::complex<double>> spectrum(const float* x, bool hann) {
  std::vector<std::complex<double>> a(kBlock);
  for (int i = 0; i < kBlock; ++i) a[i] = x[i] * (hann ? 0.5 - 0.5 * std::cos(2.0 * kPi * i / kBlock) : 1.0);
  for (size_t i = 1, j = 0; i < a.size(); ++i) {
    size_t bit = a.size() >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= a.size(); len <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2.0 * kPi / static_cast<double>(len));
    for (size_t i = 0; i < a.size(); i += len) {
      std::complex<double> w = 1.0;
      for (size_t k = 0; k < len / 2; ++k, w *= step) {
        const std::complex<double> u = a[i + k], t = w * a[i + k + len / 2];
        a[i + k] = u + t;
        a[i + k + len / 2] = u - t;
      }
    }
  }
  return a;
}

// Band levels (dB) of a signal: Hann-windowed power spectra of its blocks of
// 2048, averaged, summed over bands of 2/3 octave.
std::vector<double> bandLevels(const std::vector<float>& x) {
  const double centres[] = {60, 120, 250, 500, 1000, 2000, 4000, 8000, 16000};
  std::vector<double> power(std::size(centres), 1e-30);
  const int blocks = static_cast<int>(x.size()) / kBlock;
  for (int b = 0; b < blocks; ++b) {
    const auto bins = spectrum(x.data() + static_cast<size_t>(b) * kBlock, true);
    for (size_t k = 0; k < std::size(centres); ++k) {
      const int lo = static_cast<int>(centres[k] / std::cbrt(2.0) * kBlock / kFs);
      const int hi = static_cast<int>(centres[k] * std::cbrt(2.0) * kBlock / kFs) + 1;
      for (int bin = lo; bin <= hi; ++bin) power[k] += std::norm(bins[bin]);
    }
  }
  std::vector<double> levels;
  for (double p : power) levels.push_back(10.0 * std::log10(p / blocks));
  return levels;
}

// Each type plays the generator the Testing page's list names: told apart
// by the band levels of 48 blocks after a reset, closest to the direct run
// of the generator the table names; the output is the block at gain_dB
// exactly. The noise source runs on across resets and tests, so the blocks
// are enough for any point of it (24 let a high-pass pulse pass for the
// high-pass noise at some points).
TEST_F(TestSignalCallback, EachTypePlaysItsGeneratorAtTheGainExactly) {
  struct Generator {
    bool burst;
    int type;
  };
  const Generator table[] = {{false, 1}, {false, 0}, {false, 2}, {false, 3}, {false, 4},
                             {false, 5}, {false, 6}, {true, 1},  {true, 2},  {true, 3},
                             {true, 4},  {false, 7}, {true, 5}};
  constexpr int kBlocks = 48;
  const NoiseSettings& n = noise();
  std::vector<std::vector<double>> direct;
  for (const Generator& g : table) {
    cal_resetgenerators(cal_main_buffers());
    std::vector<float> x;
    for (int b = 0; b < kBlocks; ++b) {
      ASSERT_EQ(g.burst ? cal_burstgenerator(g.type, kBlock, n.freq_Hz, n.time_ms, n.bandwidth_oct)
                        : cal_noisegenerator(g.type, kBlock, n.freq_Hz, n.time_ms, n.bandwidth_oct),
                0);
      x.insert(x.end(), testSignalBlock, testSignalBlock + kBlock);
    }
    direct.push_back(bandLevels(x));
  }

  live().dsp.gain_dB = -7.5f;
  const float gain = static_cast<float>(dbGain(-7.5));
  for (int type = 0; type < static_cast<int>(std::size(table)); ++type) {
    SCOPED_TRACE(type);
    noise().type = type;
    cal_resetgenerators(cal_main_buffers());
    std::vector<float> played;
    for (int b = 0; b < kBlocks; ++b) {
      const std::vector<float> out = block(1);
      for (int i = 0; i < kBlock; ++i) ASSERT_FLOAT_EQ(out[i], testSignalBlock[i] * gain) << i;
      for (float y : out) played.push_back(y / gain);
    }
    const std::vector<double> levels = bandLevels(played);
    size_t closest = 0;
    double best = 1e300;
    for (size_t g = 0; g < direct.size(); ++g) {
      double distance = 0.0;
      for (size_t k = 0; k < levels.size(); ++k) distance += std::pow(levels[k] - direct[g][k], 2);
      if (distance < best) {
        best = distance;
        closest = g;
      }
    }
    EXPECT_EQ(closest, static_cast<size_t>(type));
  }
  noise().type = 21;  // beyond the list: silence
  EXPECT_EQ(block(1), std::vector<float>(kBlock, 0.0f));
}

TEST_F(TestSignalCallback, WhiteNoiseHasAnRmsOfOneTenth) {
  double sum = 0.0, squares = 0.0;
  constexpr int kBlocks = 16;
  for (int b = 0; b < kBlocks; ++b)
    for (float x : block(1)) {
      sum += x;
      squares += static_cast<double>(x) * x;
    }
  const double count = kBlocks * kBlock;
  EXPECT_NEAR(std::sqrt(squares / count), 0.1, 0.001);
  EXPECT_NEAR(sum / count, 0.0, 0.002);
}

// A tone on bin 43 of 2048 samples: the spectrum's peak at that bin, with
// the tone's amplitude (-8 dB) at gain_dB.
TEST_F(TestSignalCallback, ATonePeaksAtItsBin) {
  constexpr int kBin = 43;
  noise().type = kTone;
  noise().freq_Hz = static_cast<float>(kBin * kFs / kBlock);
  noise().bandwidth_oct = 0.0f;
  live().dsp.gain_dB = -6.0f;
  for (int b = 0; b < 8; ++b) block(1);  // the tone's frequency settles
  const std::vector<float> x = block(1);
  const auto bins = spectrum(x.data(), false);
  std::vector<double> magnitude(kBlock / 2);
  for (int bin = 1; bin < kBlock / 2; ++bin) magnitude[bin] = 2.0 * std::abs(bins[bin]) / kBlock;
  EXPECT_EQ(std::max_element(magnitude.begin(), magnitude.end()) - magnitude.begin(), kBin);
  EXPECT_NEAR(magnitude[kBin], dbGain(-8.0) * dbGain(-6.0), 1e-3);
}

// A fade-out from 0.99998 by -0.00002 a frame, across blocks and over every
// output channel: silent from about frame 50000 on, and it stays so.
TEST_F(TestSignalCallback, AFadeOutIsSilentAfterAbout50000Frames) {
  CALProgramState& state = programState();
  state.playbackFade = {0.99998f, -0.00002f};
  playback.output_offset = 1;
  std::vector<float> played;
  for (int b = 0; b < 26; ++b) {
    const std::vector<float> out = block(1);
    played.insert(played.end(), out.begin(), out.end());
  }
  EXPECT_EQ(state.playbackFade.load().gain, 0.0f);
  EXPECT_NE(played[2 * 49000 + 1], 0.0f);
  for (size_t i = 2 * 50000; i < played.size(); ++i) ASSERT_EQ(played[i], 0.0f) << i;
}

// ==== The two channels and the output ====

// Sound-card input (a, b) through the preparation and the output stage,
// against the Part's formulas in double.
TEST_F(TestSignalCallback, TwoChannelPreparationAndOutput) {
  const struct Case {
    const char* name;
    int mode;
    bool reference, swap, makeMono;
    float balanceDb;
  } cases[] = {
      {"reference", 1, true, false, false, 0.0f},
      {"reference swapped at the output", 1, true, true, false, 0.0f},
      {"balance 0.2 dB changes nothing", 1, true, false, false, 0.2f},
      {"balance +6 dB at constant power", 1, true, false, false, 6.0f},
      {"balance -4 dB, swapped", 1, true, true, false, -4.0f},
      {"mono", 1, true, false, true, 0.0f},
      {"stereo playback swaps twice", 2, false, true, false, 0.0f},
      {"stereo playback", 2, false, false, false, 3.0f},
  };
  live().dsp.gain_dB = -6.0f;
  noise().reference_gain_dB = 2.5f;
  noise().type = kSoundcard;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    noise().mode = c.mode;
    noise().reference = c.reference;
    noise().bin_LR_swap[0] = c.swap;
    noise().make_mono = c.makeMono;
    noise().balance_dB = c.balanceDb;
    const std::vector<float> input = stereoNoise();
    const std::vector<float> out = block(2, input);
    const double gain = dbGain(c.reference ? -6.0 + 2.5 : -6.0);
    const double g = std::pow(10.0, c.balanceDb / 10.0);
    const bool balanced = std::fabs(c.balanceDb) > 0.2f;  // as the setting holds it
    for (int i = 0; i < kBlock; ++i) {
      double left = input[2 * i], right = input[2 * i + 1];
      if (c.makeMono) left = right = (left + right) * 0.5;
      if (balanced) {
        left *= std::sqrt(2.0) / std::sqrt(1.0 + g);
        right *= std::sqrt(2.0 * g) / std::sqrt(1.0 + g);
      }
      if (c.mode == 2 && c.swap) std::swap(left, right);
      if (c.swap) std::swap(left, right);
      ASSERT_NEAR(out[2 * i], left * gain, 1e-6) << i;
      ASSERT_NEAR(out[2 * i + 1], right * gain, 1e-6) << i;
    }
  }
}

// A one-channel and a two-channel WAVE on one loudspeaker, looping through
// inputs sized exactly (AddressSanitizer sees a read past them); a stream
// with an output channel offset keeps the first channels silent.
TEST_F(TestSignalCallback, AWaveOnOneLoudspeakerReadsOnlyItsFrames) {
  CALProgramState& state = programState();
  noise().type = kWavFile;
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    constexpr int kFrames = 5;
    std::vector<float> samples(static_cast<size_t>(kFrames) * channels);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.1f * static_cast<float>(i + 1);
    state.wavInput.samples = samples;
    state.wavInput.samples.shrink_to_fit();
    state.wavInput.channels = channels;
    state.wavInput.frames = kFrames;
    state.wavRange = WavRange{0, kFrames};
    state.wavPlayPos = 3;
    playback.output_offset = 1;
    const std::vector<float> out = block(1, {}, 512);
    for (int i = 0; i < 512; ++i) {
      const int f = (3 + i) % kFrames;
      const float expected = channels == 1 ? samples[f] : 0.5f * (samples[2 * f] + samples[2 * f + 1]);
      ASSERT_EQ(out[2 * i], 0.0f) << i;
      ASSERT_EQ(out[2 * i + 1], expected) << i;
    }
    EXPECT_EQ(state.wavPlayPos, (3 + 512) % kFrames);
  }
}

// A play position set while a block plays (between the callback's read of
// the position and its store) is kept, and the next block plays from it.
TEST_F(TestSignalCallback, APositionSetDuringABlockIsKept) {
  CALProgramState& state = programState();
  noise().type = kWavFile;
  constexpr int kFrames = 1000;
  std::vector<float> samples(kFrames);
  for (int i = 0; i < kFrames; ++i) samples[i] = static_cast<float>(i + 1) / kFrames;
  state.wavInput = {samples, 1, kFrames};
  state.wavRange = WavRange{0, kFrames};
  state.wavPlayPos = 100;
  static CALDelegate* seamDelegate;
  seamDelegate = delegate.get();
  state.midBlockSeam = [] {
    seamDelegate->setPlaybackRange(static_cast<float>(500 / kFs), 0.0f, static_cast<float>(kFrames / kFs));
  };
  block(1, {}, 256);
  EXPECT_EQ(delegate->wavPosition(), 500);

  state.midBlockSeam = nullptr;
  const std::vector<float> out = block(1, {}, 256);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(out[i], samples[500 + i]) << i;
  EXPECT_EQ(delegate->wavPosition(), 756);
}

// ==== The headphone path ====

// The responses in use move toward their targets by 0.8 current + 0.2
// target each block, and stay while the targets are being rewritten: a unit
// impulse as target gives blocks of 1 - 0.8^k times the input.
TEST_F(TestSignalCallback, ResponsesFollowTheirTargetsUnlessUpdating) {
  setUpConvolvers(256);
  CALProgramState& state = programState();
  setImpulse(state.auralizationResponses, 0, 0, 0, 1.0f);
  setImpulse(state.auralizationResponses, 1, 0, 1, 1.0f);
  noise().mode = 1;
  noise().type = kSoundcard;
  double expected = 0.0;
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    const bool updating = k == 3;
    if (updating) state.auralizationGate.beginUpdate();
    if (!updating) expected = 0.8 * expected + 0.2;
    const std::vector<float> input = stereoNoise();
    const std::vector<float> out = block(2, input);
    if (updating) state.auralizationGate.endUpdate();
    for (int i = 0; i < kBlock; ++i) {
      ASSERT_NEAR(out[2 * i], input[2 * i] * expected, 1e-5) << i;
      ASSERT_NEAR(out[2 * i + 1], input[2 * i + 1] * expected, 1e-5) << i;
    }
  }
}

// Depth immersion takes the block as four frames of 512, channel 0 into
// both inputs of the upmix engine and its outputs over the two channels:
// the same as the test's own engine run on channel 0.
TEST_F(TestSignalCallback, DepthImmersionInFourFramesOf512) {
  setUpConvolvers(256);
  CALProgramState& state = programState();
  for (std::vector<float>* responses : {&state.auralizationResponses, &state.auralizationCurrent}) {
    setImpulse(*responses, 0, 0, 0, 1.0f);
    setImpulse(*responses, 1, 0, 1, 1.0f);
  }
  noise().mode = 1;
  noise().type = kSoundcard;
  live().dsp.apply_kestrova = 1;
  live().dsp.depth = 0.9f;
  live().dsp.immersion = 0.4f;
  ASSERT_TRUE(delegate->initDepthImmersion());
  const M2nParams params = upmixParamsFor(live().dsp);
  M2nHandle* reference = openStereoEngine(&params);
  double energy = 0.0, difference = 0.0, fromInput = 0.0;
  for (int b = 0; b < 3; ++b) {
    const std::vector<float> input = stereoNoise();
    const std::vector<float> out = block(2, input);
    for (int k = 0; k < 4; ++k) {
      std::vector<float> in(512), left(512), right(512);
      for (int i = 0; i < 512; ++i) in[i] = input[2 * (512 * k + i)];
      const float* inputs[] = {in.data(), in.data()};
      float* outputs[] = {left.data(), right.data()};
      m2n_process(reference, inputs, outputs);
      for (int i = 0; i < 512; ++i) {
        const size_t frame = 512 * static_cast<size_t>(k) + i;
        difference += std::pow(out[2 * frame] - left[i], 2) + std::pow(out[2 * frame + 1] - right[i], 2);
        fromInput += std::pow(out[2 * frame + 1] - input[2 * frame + 1], 2);
        energy += static_cast<double>(left[i]) * left[i] + static_cast<double>(right[i]) * right[i];
      }
    }
  }
  m2n_close(reference);
  ASSERT_GT(energy, 1.0);
  EXPECT_LT(difference / energy, 1e-9);
  EXPECT_GT(fromInput / energy, 0.01);  // the right input does not reach the ears
}

// The head step in the rotation mode, against the Part's formulas in double:
// source 0 turned by the rotation the tracker applies (q (0, s) q^-1), then
// the renderer's head values, flags, ear shelves, ear delays and rear cue
// targets for both sources (source 1 stays where it is).
TEST_F(TestSignalCallback, TheHeadStepTurnsSourceZeroAndUpdatesTheRenderer) {
  const struct Case {
    float yaw, pitch, roll;
    bool mirror, hrtfEq;
    float tuning;
  } cases[] = {{40.0f, 10.0f, 5.0f, false, true, 1.0f}, {-70.0f, -20.0f, 15.0f, true, false, 1.3f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaw);
    setUpConvolvers(256);
    CALProgramState& state = programState();
    HrtfParams& params = state.auralizationParams;
    HrtfRenderer& renderer = state.auralizationRenderer;
    kv_hrtf_free(&renderer.config, &renderer.state);
    std::memset(static_cast<void*>(&renderer), 0, sizeof renderer);
    kv_hrtf_default_params(&params);
    params.fs = static_cast<float>(kFs);
    params.block = kBlock;
    params.channels = 2;
    params.cue_strength = 100.0f;
    params.azimuth[0] = 20.0f;
    params.elevation[0] = 10.0f;
    params.azimuth[1] = 180.0f;
    params.gain_db[0] = -3.0f;
    ASSERT_EQ(kv_hrtf_init(&renderer.config, &renderer.state, &params), 0);

    ht_config& tracker = CALProgramState::trackerConfig();
    tracker = ht_config{};
    tracker.sample_rate = static_cast<float>(kFs);
    tracker.block_frames = kBlock;
    tracker.skip_hardware = 1;
    tracker.enable = 1;
    tracker.invert_rotation = 1;
    tracker.tracking_range_deg = 180.0f;
    tracker.centering_max_deg = 30.0f;
    tracker.mirror_azimuth = c.mirror;
    ASSERT_EQ(ht_serial_open(), 0);
    ht_write_head_angles(c.yaw, c.pitch, c.roll);

    noise().mode = 1;
    noise().rotation = 1;
    noise().hrtf_eq = c.hrtfEq;
    noise().tracking_tuning[0] = c.tuning;
    block(2);

    ht_quat q;
    float sa = 0.0f, se = 0.0f;
    ht_applied_rotation(&q, &sa, &se);
    ASSERT_LT(std::fabs(q.w), 0.999);
    EXPECT_EQ(sa, c.mirror ? -1.0f : 1.0f);

    // v = q (0, s) q^-1 with Hamilton products.
    using Quat = std::array<double, 4>;
    const auto mul = [](const Quat& a, const Quat& b) {
      return Quat{a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3],
                  a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
                  a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1],
                  a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0]};
    };
    const double rad = kPi / 180.0;
    const double az = 20.0 * sa * rad, el = 10.0 * rad;
    const Quat s{0.0, std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(10.0 * se * rad)};
    const Quat rq{q.w, q.x, q.y, q.z}, conjugate{q.w, -q.x, -q.y, -q.z};
    const Quat v = mul(mul(rq, s), conjugate);
    const double trackedAz[2] = {std::atan2(v[2], v[1]) / rad * sa, 180.0};
    const double trackedEl[2] = {std::asin(v[3]) / rad * se, 0.0};

    EXPECT_FLOAT_EQ(params.shadow_size, 140.0f * c.tuning);
    EXPECT_FLOAT_EQ(params.head_width, 240.0f * c.tuning);
    EXPECT_EQ((params.flags & KV_HRTF_CUES_OFF) != 0, !c.hrtfEq);
    EXPECT_EQ(renderer.config.flags, params.flags);

    const double shadow = 140.0 * c.tuning, width = 240.0 * c.tuning;
    const double h = 2.0 * 680.0 / (std::max(10.0, shadow) * 0.001 * 2.5);
    const double K = h / std::tan(h / (2.0 * kFs)), o = h + K, pole = (h - K) / o;
    const auto lateral = [rad](double a, double e) { return std::sin(a * rad) * std::cos(e * rad); };
    const auto weights = [](double sine) {
      double g[2] = {std::clamp(1.0 + sine, 0.1, 10.0), std::clamp(1.0 - sine, 0.1, 10.0)};
      const double scale = std::sqrt(2.0 / (g[0] * g[0] + g[1] * g[1]));
      return std::array<double, 2>{g[0] * scale, g[1] * scale};
    };
    for (int m = 0; m < 2; ++m) {
      SCOPED_TRACE(m);
      const HrtfShapedDirection N = kv_hrtf_shape_direction(&params, params.azimuth[m], params.elevation[m]);
      const HrtfShapedDirection T = kv_hrtf_shape_direction(&params, static_cast<float>(trackedAz[m]),
                                                            static_cast<float>(trackedEl[m]));
      const auto gN = weights(lateral(N.cue_az, N.cue_el));
      const auto gT = weights(lateral(T.cue_az, T.cue_el));
      double w[2] = {gT[0] / gN[0], gT[1] / gN[1]};
      const double wScale = std::sqrt(2.0 / (w[0] * w[0] + w[1] * w[1]));
      const double G = dbGain(params.gain_db[m]);
      const double r = width * 0.0005, sN = lateral(N.delay_az, N.delay_el),
                   sT = lateral(T.delay_az, T.delay_el);
      const double delayMs[2] = {
          std::max(0.0, 1000.0 * r * (1.0 - sT) / 340.0 - 1000.0 * r * (1.0 - sN) / 340.0 + width / 340.0),
          std::max(0.0, 1000.0 * r * (1.0 + sT) / 340.0 - 1000.0 * r * (1.0 + sN) / 340.0 + width / 340.0)};
      for (int ear = 0; ear < 2; ++ear) {
        const double we = w[ear] * wScale;
        EXPECT_NEAR(renderer.config.shadow[ear][m][0], (we * K + h) * G / o, 1e-5) << ear;
        EXPECT_NEAR(renderer.config.shadow[ear][m][1], (h - we * K) * G / o, 1e-5) << ear;
        EXPECT_NEAR(renderer.config.shadow[ear][m][2], pole, 1e-5) << ear;
        const double samples = delayMs[ear] * 0.001 * kFs;
        EXPECT_NEAR(renderer.config.fractdel[ear][m].target, samples, 1e-3) << ear;
        EXPECT_NEAR(renderer.config.vardel[ear][m].target, samples, 1e-3) << ear;
      }
      float rear = 0.0f;
      kv_hrtf_angle_weights(&rear, nullptr, nullptr, N.cue_az, N.cue_el, T.cue_az, T.cue_el);
      const double S = 100.0 / 150.0, a = std::fabs(rear);
      const double expected[4] = {rear >= 0 ? S * std::pow(a, 0.7) : -S * std::pow(a, 0.8),
                                  rear >= 0 ? S * std::pow(a, 0.3) : -S * std::pow(a, 0.8),
                                  rear >= 0 ? S * std::pow(a, 0.7) : -S * std::pow(a, 1.2),
                                  rear >= 0 ? S * std::pow(a, 0.7) : -S * std::pow(a, 1.2)};
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(renderer.config.rear_target[m][k], expected[k], 1e-5) << k;
      const double moved = std::fabs(rear) + std::fabs(w[0] * wScale - 1.0);
      EXPECT_EQ(moved > 0.01, m == 0);  // source 0 only follows the head
    }
    ht_serial_close();
  }
}

}  // namespace
