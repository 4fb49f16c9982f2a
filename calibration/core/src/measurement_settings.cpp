/*
 * Keeps the microphone fields of a settings block consistent, reports which kinds of setting
 * differ between two blocks, and names microphone positions from numbered presets. No state is
 * kept between calls. A preset changes nchan_mic, which normalizeMicrophones reads, so gains for
 * the new positions are only filled in if normalizing comes afterwards.
 */
#include "measurement_settings.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

void clearCalibratorsFrom(MeasurementSettings& block, int32_t first) {
  for (int32_t i = first; i < PROJECT_MAX_MICS; ++i) block.mic_calibrator[i] = MIC_CALIBRATOR_NONE;
}

// Names stand in position order. The nine-entry presets leave the last two pointers null, so loops
// must stop at count.
struct PositionPreset {
  int32_t count;
  const char* names[11];
};

constexpr PositionPreset kNineRear = {9, {"S", "SL", "SR", "L", "R", "FL", "FR", "RL", "RR"}};
constexpr PositionPreset kNineFront = {9, {"S", "SL", "SR", "L", "R", "FL", "FR", "FL 2", "FR 2"}};
constexpr PositionPreset kElevenRear = {11, {"S", "SL", "SR", "L", "R", "FL", "FR", "RL", "RR", "O1", "O2"}};
constexpr PositionPreset kElevenFront = {11,
                                         {"S", "SL", "SR", "L", "R", "FL", "FR", "FL 2", "FR 2", "O1", "O2"}};

const PositionPreset* positionPreset(int32_t preset) {
  switch (preset) {
    case 1:
      return &kNineRear;
    case 2:
      return &kNineFront;
    case 3:
    case 4:
      return &kElevenRear;
    case 5:
    case 6:
      return &kElevenFront;
    default:
      return nullptr;
  }
}

}  // namespace

// With one microphone moved around, or a single position, only the first calibrator is kept and
// all gains become zero. A value of 1 with several positions changes nothing, since each position
// then has its own microphone.
void normalizeMicrophones(MeasurementSettings& block) {
  const int32_t m = block.mic_each_position;
  if (m == 0 || block.nchan_mic == 1) {
    std::fill(std::begin(block.gain_mic_dB), std::end(block.gain_mic_dB), 0.0f);
    clearCalibratorsFrom(block, 1);
    block.gain_mic_idx = 0;
  } else if (m >= 2) {
    const int32_t positions = std::min<int32_t>(block.nchan_mic, PROJECT_MAX_MICS);
    // Repeats the gains of the first m microphones over the later positions: with m = 3, position
    // 4 takes gain 1 and position 8 takes gain 2.
    for (int32_t i = m; i < positions; ++i) block.gain_mic_dB[i] = block.gain_mic_dB[i % m];
    if (block.gain_mic_idx >= m) block.gain_mic_idx = 0;
    if (m < PROJECT_MAX_MICS) clearCalibratorsFrom(block, m);
  }
}

MeasurementChanges compareMeasurementSettings(const MeasurementSettings& live,
                                              const MeasurementSettings& block) {
  bool measurement = live.mic_pos_preset != block.mic_pos_preset || live.nchan_spk != block.nchan_spk ||
                     live.nchan_mic != block.nchan_mic || live.sweep_len_s != block.sweep_len_s ||
                     live.sweep_pad_s != block.sweep_pad_s || live.wait != block.wait ||
                     live.mic_each_position != block.mic_each_position ||
                     live.spk_each_position != block.spk_each_position ||
                     live.sub_overhead_dB != block.sub_overhead_dB;
  // Using the live count is enough: if the two counts differ, the flag is already set.
  const int32_t speakers = std::clamp<int32_t>(live.nchan_spk, 0, PROJECT_MAX_SPEAKERS);
  for (int32_t s = 0; s < speakers; ++s)
    measurement = measurement || live.low_cut_spk_Hz[s] != block.low_cut_spk_Hz[s] ||
                  live.gain_spk_dB[s] != block.gain_spk_dB[s];
  return MeasurementChanges{
      measurement, live.gain_out_dB != block.gain_out_dB || live.gain_sweep_dB != block.gain_sweep_dB,
      live.mic_cal_on != block.mic_cal_on};
}

// An unknown preset returns false and leaves the block untouched.
bool applyMicPositionPreset(int32_t preset, MeasurementSettings& block) {
  const PositionPreset* names = positionPreset(preset);
  if (!names) return false;
  block.nchan_mic = names->count;
  for (int32_t i = 0; i < names->count; ++i) {
    // The copy stops one byte short of the slot, so the zeroed last byte ends the string.
    std::memset(block.names_mic[i], 0, PROJECT_NAME_SIZE);
    std::strncpy(block.names_mic[i], names->names[i], PROJECT_NAME_SIZE - 1);
  }
  return true;
}
