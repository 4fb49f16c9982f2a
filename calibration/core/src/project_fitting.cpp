/*
 * Checks a loaded project and adapts it to the device it is opened for. The refusal functions
 * leave the state alone and return a sentence for the user, or nullptr when the values are
 * acceptable. The others fill in or change what the file lacks or what depends on the program
 * type, the number of outputs a box has times 1000. Order matters between them:
 * resetMissingPresets copies state.dsp, so changes meant for the reset presets must be made there
 * first.
 */
#include "project_fitting.h"

#include <cstring>

#include "voq.h"

namespace {

constexpr uint64_t kAllBits = ~uint64_t{0};

// Zeroes the whole field, so no bytes of an older name remain behind the new one. Text that is too
// long is cut to leave the last byte as terminator.
void setName(char (&slot)[PROJECT_NAME_SIZE], const char* name) {
  std::memset(slot, 0, sizeof slot);
  std::strncpy(slot, name, sizeof slot - 1);
}

// Seconds a length derived from whole samples may stray from the range.
constexpr float kSweepRoundingS = 1e-3f;

// NaN fails both comparisons, so it counts as outside the range.
bool within(float value, float lowest, float highest) { return value >= lowest && value <= highest; }

bool hasBit(uint64_t mask, int bit) { return bit >= 0 && bit < 64 && ((mask >> bit) & 1u) != 0; }

}  // namespace

// A loudspeaker that is its group's own source is not a target of that group, though another group
// may still make it one.
bool isCopyTarget(const MeasurementSettings& measurement, int32_t speaker) {
  for (int k = 0; k < PROJECT_CHANNEL_COPIES; ++k)
    if (hasBit(measurement.ch_cp[k], speaker) && measurement.ch_cp_src[k] != speaker) return true;
  return false;
}

// The mask of the highest output: 8000 has 8 outputs, so bit 7, 0x80. Other types, 2000 included,
// give no bit.
uint32_t lastOutputBit(int32_t programType) {
  switch (programType) {
    case 4000:
      return 0x8u;
    case 8000:
      return 0x80u;
    case 16000:
      return 0x8000u;
    default:
      return 0u;
  }
}

int32_t outputsOfProgramType(int32_t programType) {
  switch (programType) {
    case 2000:
    case 4000:
    case 8000:
    case 16000:
      return programType / 1000;
    default:
      // An unknown type is held only to the library's own limit.
      return VOQ_MAX_OUTPUTS;
  }
}

bool tooManyLoudspeakers(int32_t loudspeakers, int32_t programType) {
  return loudspeakers > outputsOfProgramType(programType);
}

const char* projectIndexRefusal(const ProjectState& state) {
  const int32_t preset = state.main.preset;
  // -1 stands for the main configuration, with no preset selected.
  if (preset < -1 || preset >= PROJECT_PRESETS) return "The selected mixer preset does not exist.";
  return nullptr;
}

bool sweepLengthAllowed(float seconds) {
  // The tolerance of 1 ms at both ends lets 6.0005 s pass as 6 s.
  return within(seconds, kSweepLengthMinS - kSweepRoundingS, kSweepLengthMaxS + kSweepRoundingS);
}

const char* projectRangeRefusal(const ProjectState& state) {
  if (!sweepLengthAllowed(state.measurement.sweep_len_s)) return "The sweep length must be 1 to 6 s.";
  if (!within(state.measurement.sweep_pad_s, kSweepPadMinS, kSweepPadMaxS))
    return "The sweep pad must be 1 to 4 s.";
  if (!within(state.main.ir_len_max_ms, kIrLengthMaxMinMs, kIrLengthMaxMaxMs))
    return "The longest impulse response must be 100 to 4000 ms.";
  return nullptr;
}

// A single loudspeaker group switched on keeps everything as it is. The microphone groups are not
// consulted, so their first three are overwritten together with the first two loudspeaker groups.
void setDefaultGroupsWhenNone(MainSettings& main) {
  for (int32_t on : main.spk_group_on)
    if (on != 0) return;
  // Mask 3 is the first two loudspeakers, mask 7 the first three positions.
  const struct {
    int32_t* on;
    char (*name)[PROJECT_NAME_SIZE];
    uint64_t* members;
    const char* text;
    uint64_t mask;
  } groups[] = {{&main.spk_group_on[0], &main.spk_group_name[0], &main.spk_group[0], "FL, FR", 3},
                {&main.spk_group_on[1], &main.spk_group_name[1], &main.spk_group[1], "All", kAllBits},
                {&main.mic_group_on[0], &main.mic_group_name[0], &main.mic_group[0], "1", 1},
                {&main.mic_group_on[1], &main.mic_group_name[1], &main.mic_group[1], "3", 7},
                {&main.mic_group_on[2], &main.mic_group_name[2], &main.mic_group[2], "All", kAllBits}};
  for (const auto& group : groups) {
    *group.on = 1;
    setName(*group.name, group.text);
    *group.members = group.mask;
  }
}

// With duplicate names the highest index wins; -1 means no match. The count is held to the array,
// and the comparison to the field, which a name may fill without a terminator.
int32_t lastLoudspeakerNamed(const MeasurementSettings& measurement, const char* name) {
  int32_t found = -1;
  const int32_t count =
      measurement.nchan_spk < PROJECT_MAX_SPEAKERS ? measurement.nchan_spk : PROJECT_MAX_SPEAKERS;
  for (int32_t i = 0; i < count; ++i)
    if (std::strncmp(measurement.names_spk[i], name, PROJECT_NAME_SIZE) == 0) found = i;
  return found;
}

void setLargeLoudspeakers(ProjectState& state, int32_t fileProgramType) {
  const MeasurementSettings& m = state.measurement;
  const int32_t count = m.nchan_spk < PROJECT_MAX_SPEAKERS ? m.nchan_spk : PROJECT_MAX_SPEAKERS;
  // Sizes are only ever set to 0 here; the other loudspeakers keep theirs.
  for (int32_t i = 0; i < count; ++i)
    if (isCopyTarget(m, i) || hasBit(m.subs, i) || fileProgramType == 2000) state.dsp.spk_size[i] = 0;
}

// A value above 96 dB marks that no overhead is known. The measured value is settled first because
// the mixer prefers it. With both at 1000 and a device at -3 dB, a connected device gives -3 to
// both; otherwise the measured mark stays and only the mixer takes -3.
void takeSubOverheads(ProjectState& state, float deviceOverheadDb, bool connected) {
  constexpr float kNoneAboveDb = 96.0f;
  float& measured = state.measurement.sub_overhead_dB;
  float& mixer = state.dsp.sub_overhead_dB;
  if (connected && measured > kNoneAboveDb) measured = deviceOverheadDb;
  if (mixer > kNoneAboveDb) mixer = measured > kNoneAboveDb ? deviceOverheadDb : measured;
}

// With 3 complete presets, indices 3 and up become copies of the current mixer record and are
// switched off. The selection returns to the main configuration even if the selected preset was
// complete. A negative count is treated as 0.
PresetFit resetMissingPresets(ProjectState& state, int32_t completePresets) {
  if (completePresets >= PROJECT_PRESETS) return PresetFit::complete;
  const int32_t kept = completePresets > 0 ? completePresets : 0;
  state.main.preset = -1;
  for (int32_t k = kept; k < PROJECT_PRESETS; ++k) {
    state.presets[k] = state.dsp;
    state.main.preset_on[k] = 0;
  }
  return kept == 0 ? PresetFit::noneRead : PresetFit::someMissing;
}

voq_speaker_format subwooferOutputsFor(voq_speaker_format format, int32_t fileProgramType,
                                       int32_t programType) {
  // Taken before the bit is cleared: a map of 0x80 from an 8000 file becomes 0 for a moment, then
  // 0x8000 for a 16000 device. Testing later would lose the subwoofer. An empty map stays empty.
  const bool hadOutputs = format.sub_map != 0;
  format.sub = hadOutputs ? 1 : 0;
  format.sub_map &= ~lastOutputBit(fileProgramType);
  if (hadOutputs) format.sub_map |= lastOutputBit(programType);
  return format;
}
