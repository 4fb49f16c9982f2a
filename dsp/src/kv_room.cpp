// Room-decay analysis of the clarity model: per band a room of early
// reflections followed by an exponential energy decay of 60 dB per RT60.

#include "kv_room.h"

#include <algorithm>
#include <cmath>

#include "kv_biquad.h"

// Measures how a band's energy decays over blocks and computes an envelope from a decay model.
// kv_band_block_energy expects the response in room_response, filters it there and sums it into
// room_block_energy; kv_align_to_onset then shifts those energies so that the onset comes first.
// Both work on the shared buffers, so calls must not overlap. kv_room_envelope uses just its
// arguments: it convolves the early part of the model with the inverse of the full model.
float room_response[KV_ROOM_RESPONSE_MAX];
float room_block_energy[KV_ROOM_BLOCKS_MAX];

namespace {

struct Band {
  float low_hz, high_hz;
};

const Band kBands[KV_ROOM_BANDS] = {{20.0f, 90.0f}, {90.0f, 600.0f}, {600.0f, 4000.0f}, {4000.0f, 16000.0f}};

constexpr double kEnergyFloor = 1e-20;

}  // namespace

extern "C" {

// The full model has the block energies 1, g l, g l^2, ... (early part and
// reverberation). Its inverse c is the impulse response of
// (1 - l z^-1) / (1 - (1 - g) l z^-1) scaled so that c[0] = 1.
void kv_room_envelope(float out[KV_ROOM_ENVELOPE_BLOCKS], float fs_hz, float er_ms, float gain_db,
                      float rt60_ms) {
  const int n = KV_ROOM_ENVELOPE_BLOCKS;
  const double early_blocks = std::round(double(er_ms) * fs_hz / 1000.0 / KV_ROOM_BLOCK);
  // The limit is applied while the value is still a double, so a huge er_ms cannot overflow the
  // int.
  const int r = early_blocks >= 1.0 ? int(std::min(early_blocks, double(n))) : 1;
  // Capping g at 1 keeps 1 - g from going negative, which would make the inverse alternate in
  // sign.
  const double g = std::min(std::pow(10.0, gain_db / 10.0), 1.0);
  // Energy factor per block: 1000 ms at 48000 Hz gives 10^-0.064, about 0.863.
  const double l = std::pow(10.0, -3072.0 / (double(rt60_ms) * fs_hz / 1000.0));
  double early[KV_ROOM_ENVELOPE_BLOCKS], inverse[KV_ROOM_ENVELOPE_BLOCKS];
  for (int k = 0; k < n; ++k) {
    early[k] = k == 0 ? 1.0 : k < r ? g * std::pow(l, k) : 0.0;
    inverse[k] = k == 0 ? 1.0 : -g * std::pow(l, k) * std::pow(1.0 - g, k - 1);
  }
  for (int i = 0; i < n; ++i) {
    double sum = 0.0;
    for (int k = 0; k <= i; ++k) sum += early[i - k] * inverse[k];
    out[i] = static_cast<float>(sum);
  }
}

void kv_band_block_energy(int count, int band, int nblocks, float fs_hz) {
  count = std::clamp(count, 0, KV_ROOM_RESPONSE_MAX);
  nblocks = std::clamp(nblocks, 1, KV_ROOM_BLOCKS_MAX);
  const Band& edges = kBands[std::clamp(band, 0, KV_ROOM_BANDS - 1)];
  BiquadCoeffs coeffs;
  BiquadState state{};
  kv_biquad_lp_lr2(&coeffs, edges.high_hz, fs_hz);
  // Filtering overwrites room_response, so it must be refilled before another band is measured.
  kv_biquad_run(&coeffs, &state, room_response, room_response, count);
  state = {};
  kv_biquad_hp_lr2(&coeffs, edges.low_hz, fs_hz);
  kv_biquad_run(&coeffs, &state, room_response, room_response, count);
  for (int i = 0; i < nblocks; ++i) {
    // Blocks past count keep this floor, so no energy is zero.
    double energy = kEnergyFloor;
    for (int j = i * KV_ROOM_BLOCK; j < std::min((i + 1) * KV_ROOM_BLOCK, count); ++j)
      energy += double(room_response[j]) * room_response[j];
    room_block_energy[i] = static_cast<float>(energy);
  }
}

void kv_align_to_onset(int nblocks) {
  nblocks = std::min(nblocks, KV_ROOM_BLOCKS_MAX);
  if (nblocks <= 0) return;
  float* energy = room_block_energy;
  const float largest = std::max(-1.0f, *std::max_element(energy, energy + nblocks));
  const float threshold = largest * static_cast<float>(std::pow(10.0, -0.6));
  const int onset = static_cast<int>(
      std::find_if(energy, energy + nblocks, [&](float e) { return e >= threshold; }) - energy);
  if (onset <= 0 || onset >= nblocks) return;
  std::copy(energy + onset, energy + nblocks, energy);
  // Repeats the last energy in the freed tail: {0.1, 0.2, 1, 0.5, 0.3} has onset 2 and becomes {1,
  // 0.5, 0.3, 0.3, 0.3}.
  std::fill(energy + nblocks - onset, energy + nblocks, energy[nblocks - 1 - onset]);
}

int kv_compare_float(const void* a, const void* b) {
  // Larger values sort first, giving qsort a descending order.
  const float x = *static_cast<const float*>(a), y = *static_cast<const float*>(b);
  return x > y ? -1 : x < y ? 1 : 0;
}

}  // extern "C"
