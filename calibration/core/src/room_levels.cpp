/*
 * Reduces each clarity band's room response to one level in dB: the block energies of its envelope
 * are summed, then converted with ten times log10.
 */
#include "room_levels.h"

#include <cmath>

#include "kv.h"

void computeRoomLevelsDb(const DspParams& mixer, float fs_Hz, float levels_dB[DSP_CLARITY_BANDS]) {
  for (int band = 0; band < DSP_CLARITY_BANDS; ++band) {
    float energies[KV_ROOM_ENVELOPE_BLOCKS];
    kv_room_envelope(energies, fs_Hz, mixer.er_ms[band], mixer.r_gain_dB[band], mixer.r_rt60_ms[band]);
    float sum = 0.0f;
    for (float energy : energies) sum += energy;
    levels_dB[band] = 10.0f * std::log10(sum);
  }
}
