#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "filter_reference.h"
#include "kv_room.h"

namespace {

std::vector<float> envelope(float fs, float er_ms, float gain_db, float rt60_ms) {
  std::vector<float> out(KV_ROOM_ENVELOPE_BLOCKS, -9.0f);
  kv_room_envelope(out.data(), fs, er_ms, gain_db, rt60_ms);
  return out;
}

TEST(RoomEnvelope, HandWorkedCurve) {
  const std::vector<float> out = envelope(48000.0f, 40.0f, -3.0f, 800.0f);
  const std::vector<float> start = {1.0f, 0.0f, 0.0f, 0.0f, -0.2399f, -0.0995f, -0.0413f};
  for (size_t i = 0; i < start.size(); ++i) EXPECT_NEAR(out[i], start[i], 1e-4) << i;
  // After the early blocks, -g l^r ((1 - g) l)^(i - r) with r = 4.
  const double g = std::pow(10.0, -0.3), l = std::pow(10.0, -0.08);
  for (int i = 4; i < KV_ROOM_ENVELOPE_BLOCKS; ++i)
    EXPECT_NEAR(out[i], -g * std::pow(l, 4) * std::pow((1 - g) * l, i - 4), 1e-6) << i;
}

// Applied to a room whose block energies follow the full model
// (1, g l, g l^2, ...), the curve leaves only the early part.
TEST(RoomEnvelope, RemovesTheReverberationOfTheFullModel) {
  const float fs = 44100.0f, er = 60.0f, rt60 = 500.0f;
  for (const float gain_db : {-12.0f, -3.0f, 0.0f}) {
    SCOPED_TRACE(gain_db);
    const std::vector<float> h = envelope(fs, er, gain_db, rt60);
    const double g = std::pow(10.0, gain_db / 10.0), l = std::pow(10.0, -3072.0 / (rt60 * fs / 1000.0));
    const int r = static_cast<int>(std::lround(er * fs / 1000.0 / 512.0));
    for (int i = 0; i < KV_ROOM_ENVELOPE_BLOCKS; ++i) {
      double heard = 0.0;
      for (int k = 0; k <= i; ++k) heard += h[i - k] * (k == 0 ? 1.0 : g * std::pow(l, k));
      EXPECT_NEAR(heard, i == 0 ? 1.0 : i < r ? g * std::pow(l, i) : 0.0, 1e-6) << i;
    }
  }
}

TEST(RoomEnvelope, LimitsOfGainAndEarlyLength) {
  // A gain above 0 dB acts as 0 dB: -l^r after the early blocks, then zeros.
  EXPECT_EQ(envelope(48000.0f, 40.0f, 6.0f, 800.0f), envelope(48000.0f, 40.0f, 0.0f, 800.0f));
  const std::vector<float> unity = envelope(48000.0f, 40.0f, 0.0f, 800.0f);
  EXPECT_NEAR(unity[4], -std::pow(10.0, -0.32), 1e-6);
  for (int i = 5; i < KV_ROOM_ENVELOPE_BLOCKS; ++i) EXPECT_EQ(unity[i], 0.0f) << i;

  std::vector<float> onlyEarly(KV_ROOM_ENVELOPE_BLOCKS, 0.0f);
  onlyEarly[0] = 1.0f;
  const std::vector<float> allEarly = envelope(48000.0f, 1000.0f, -3.0f, 800.0f);
  for (int i = 0; i < KV_ROOM_ENVELOPE_BLOCKS; ++i) EXPECT_NEAR(allEarly[i], onlyEarly[i], 1e-12) << i;
  const std::vector<float> noEarly = envelope(48000.0f, 0.0f, -3.0f, 800.0f);
  EXPECT_NEAR(noEarly[1], -std::pow(10.0, -0.3) * std::pow(10.0, -0.08), 1e-6);  // r = 1
}

// A response that decays exponentially gives block energies that fall by
// 60 dB per RT60, in every band (energies summed over a few noise signals
// to steady the narrow low band).
TEST(RoomBlockEnergy, SyntheticDecayGivesItsDecayTime) {
  const float fs = 48000.0f;
  const double rt60 = 1.0;
  const int count = 96000, blocks = count / KV_ROOM_BLOCK;
  for (int band = 0; band < KV_ROOM_BANDS; ++band) {
    SCOPED_TRACE(band);
    std::vector<double> energy(blocks, 0.0);
    for (unsigned seed = 0; seed < 16; ++seed) {
      std::mt19937 random(seed);
      std::normal_distribution<float> noise;
      for (int i = 0; i < count; ++i)
        room_response[i] = noise(random) * static_cast<float>(std::pow(10.0, -3.0 * i / (fs * rt60)));
      kv_band_block_energy(count, band, blocks, fs);
      for (int i = 0; i < blocks; ++i) energy[i] += room_block_energy[i];
    }
    // Least-squares slope of the level over blocks 4..120 (the band filters
    // have settled, the noise floor is far).
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const int first = 4, last = 120;
    for (int i = first; i <= last; ++i) {
      const double y = 10.0 * std::log10(energy[i]);
      sx += i;
      sy += y;
      sxx += double(i) * i;
      sxy += i * y;
    }
    const int m = last - first + 1;
    const double slopePerBlock = (m * sxy - sx * sy) / (m * sxx - sx * sx);
    const double measuredRt60 = -60.0 / (slopePerBlock * fs / KV_ROOM_BLOCK);
    EXPECT_NEAR(measuredRt60, rt60, 0.02 * rt60);
  }
}

// Band filtering and block sums against a double-precision reference.
TEST(RoomBlockEnergy, MatchesDoubleReference) {
  const float fs = 44100.0f;
  const int count = 1500;
  std::mt19937 random(1);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<double> input(count);
  for (int i = 0; i < count; ++i) room_response[i] = static_cast<float>(input[i] = uniform(random));
  kv_band_block_energy(count, 1, 4, fs);
  const reference::Analog lowPass{{1}, {1, 2, 1}}, highPass{{0, 0, 1}, {1, 2, 1}};
  const std::vector<double> filtered =
      reference::filter(reference::bilinear(highPass, 90.0, fs),
                        reference::filter(reference::bilinear(lowPass, 600.0, fs), input));
  for (int block = 0; block < 4; ++block) {
    double energy = 1e-20;
    for (int i = block * 512; i < std::min(count, (block + 1) * 512); ++i)
      energy += filtered[i] * filtered[i];
    EXPECT_NEAR(room_block_energy[block], energy, 1e-4 * energy) << block;
  }
}

TEST(RoomBlockEnergy, ShortResponseGivesOneBlock) {
  std::fill(room_block_energy, room_block_energy + 3, -1.0f);
  std::fill(room_response, room_response + 300, 0.5f);
  kv_band_block_energy(300, 3, 0, 48000.0f);
  EXPECT_GT(room_block_energy[0], 1e-20f);
  EXPECT_EQ(room_block_energy[1], -1.0f);
  std::fill(room_response, room_response + 300, 0.0f);
  kv_band_block_energy(300, 2, 3, 48000.0f);
  EXPECT_EQ(room_block_energy[2], 1e-20f);  // past the response
}

// A response longer than the buffer (over 2 s at 96 kHz) is cut to it.
TEST(RoomBlockEnergy, CountsBeyondTheBuffersAreLimited) {
  std::mt19937 random(2);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<float> response(KV_ROOM_RESPONSE_MAX);
  for (float& x : response) x = uniform(random);
  std::copy(response.begin(), response.end(), room_response);
  kv_band_block_energy(KV_ROOM_RESPONSE_MAX, 2, KV_ROOM_BLOCKS_MAX, 96000.0f);
  const std::vector<float> expected(room_block_energy, room_block_energy + KV_ROOM_BLOCKS_MAX);

  std::copy(response.begin(), response.end(), room_response);
  kv_band_block_energy(2 * KV_ROOM_RESPONSE_MAX, 2, 2 * KV_ROOM_BLOCKS_MAX, 96000.0f);
  EXPECT_EQ(std::vector<float>(room_block_energy, room_block_energy + KV_ROOM_BLOCKS_MAX), expected);
  kv_align_to_onset(2 * KV_ROOM_BLOCKS_MAX);
}

TEST(RoomAlign, MovesTheOnsetToTheFirstBlock) {
  const float energies[] = {0.01f, 0.02f, 1.0f, 0.5f};
  std::copy(std::begin(energies), std::end(energies), room_block_energy);
  room_block_energy[4] = 42.0f;  // beyond the blocks given
  kv_align_to_onset(4);
  EXPECT_EQ(std::vector<float>(room_block_energy, room_block_energy + 5),
            (std::vector<float>{1.0f, 0.5f, 0.5f, 0.5f, 42.0f}));
  // Already aligned: unchanged.
  kv_align_to_onset(4);
  EXPECT_EQ(room_block_energy[1], 0.5f);
}

TEST(RoomSort, ComparatorSortsDescending) {
  float values[] = {1.0f, 3.0f, 2.0f};
  std::qsort(values, 3, sizeof(float), kv_compare_float);
  EXPECT_EQ(std::vector<float>(values, values + 3), (std::vector<float>{3.0f, 2.0f, 1.0f}));
}

}  // namespace
