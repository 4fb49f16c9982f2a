/*
 * Plans a measurement from its settings and judges the result: step counts, prompts, loudspeaker
 * order and switch times, then progress, recording level, drift and the truncation calls. Two
 * settings steer most of it. mic_each_position is 0 for one microphone moved between positions, 1
 * for all positions recorded at once, and 2 or more for an array of that size; spk_each_position 1
 * puts all loudspeakers into one step. Only holdToInputs changes the settings.
 */
#include "measurement_steps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kSwitchIntoPadS = 0.3;
constexpr float kTooHighDb = -1.0f;
constexpr float kTooLowDb = -40.0f;

// Bounded by the slot size, so a name that fills its slot without a terminating zero is still read
// correctly.
std::string slotText(const char* slot, size_t size) { return std::string(slot, strnlen(slot, size)); }

std::string micName(const MeasurementSettings& s, int32_t d) {
  return d >= 0 && d < PROJECT_MAX_MICS ? slotText(s.names_mic[d], PROJECT_NAME_SIZE) : std::string();
}

std::string speakerName(const MeasurementSettings& s, int32_t n) {
  return n >= 0 && n < PROJECT_MAX_SPEAKERS ? slotText(s.names_spk[n], PROJECT_NAME_SIZE) : std::string();
}

std::string deviceName(const char (*names)[PROJECT_DEVICE_NAME_SIZE], int32_t count, int32_t index) {
  const int32_t listed = std::clamp<int32_t>(count, 0, PROJECT_DEVICE_SLOTS);
  return index >= 0 && index < listed ? slotText(names[index], PROJECT_DEVICE_NAME_SIZE) : std::string();
}

// Needs a count of at least 1, because both iterators are dereferenced.
void minMax(const float* values, int32_t count, float& low, float& high) {
  const auto [lo, hi] = std::minmax_element(values, values + count);
  low = *lo;
  high = *hi;
}

}  // namespace

int32_t inputsPerStep(const MeasurementSettings& settings) {
  switch (settings.mic_each_position) {
    case 0:
      return 1;
    case 1:
      return settings.nchan_mic;
    default:
      return settings.mic_each_position;
  }
}

// Array sizes of 2 or more must divide the positions evenly: 9 positions with 3 microphones make 3
// steps, while 11 would leave 2 over.
const char* microphoneCountError(const MeasurementSettings& settings) {
  const int32_t m = settings.mic_each_position;
  if (m < 2) return nullptr;
  if (m > settings.nchan_mic) return "More microphonoes are specified than there are microphone positions.";
  if (settings.nchan_mic % m != 0)
    return "Number of microphone positions has to be a multiple of number of microphones.";
  return nullptr;
}

// A negative cardInputs lifts the card's limit and leaves the general maximums. The card restricts
// the number of positions only when all are recorded at once; at least one microphone is then
// allowed, even if the offset lies past the last input.
InputLimits inputLimits(const MeasurementSettings& settings, int32_t cardInputs) {
  if (cardInputs < 0) return {kInputOffsetMax, PROJECT_MAX_MICS};
  const int32_t maxOffset = std::clamp(cardInputs - inputsPerStep(settings), 0, kInputOffsetMax);
  if (settings.mic_each_position != 1) return {maxOffset, PROJECT_MAX_MICS};
  const int32_t offset = std::clamp(settings.input_offset, 0, kInputOffsetMax);
  return {maxOffset, std::clamp<int32_t>(cardInputs - offset, 1, PROJECT_MAX_MICS)};
}

// Only lowers values, and returns whether either changed. The offset goes first because the
// microphone limit depends on it. With 4 inputs, all positions at once, 6 microphones and offset
// 2, the offset drops to 0 and then the microphones to 4.
bool holdToInputs(MeasurementSettings& settings, int32_t cardInputs) {
  const MeasurementSettings before = settings;
  settings.input_offset = std::min(settings.input_offset, inputLimits(settings, cardInputs).maxOffset);
  settings.nchan_mic = std::min(settings.nchan_mic, inputLimits(settings, cardInputs).maxMicrophones);
  return settings.input_offset != before.input_offset || settings.nchan_mic != before.nchan_mic;
}

int32_t microphoneSteps(const MeasurementSettings& settings) {
  const int32_t inputs = inputsPerStep(settings);
  // With all positions at once, inputs equals nchan_mic, so a count of zero would otherwise divide
  // by zero.
  return inputs > 0 ? settings.nchan_mic / inputs : 0;
}

int32_t speakerSteps(const MeasurementSettings& settings) {
  return settings.spk_each_position == 1 ? 1 : settings.nchan_spk;
}

MeasurementStep previousStep(MeasurementStep step) {
  if (step.speaker > 0) return {step.position, step.speaker - 1};
  return {step.position - 1, step.speaker};
}

// Positions count from 0 in the step and from 1 in the text.
std::string stepPrompt(const MeasurementSettings& settings, MeasurementStep step) {
  const int32_t d = step.position;
  const bool micsEach = settings.mic_each_position != 0;
  const std::string position = std::to_string(d + 1);
  if (settings.spk_each_position == 1) {
    if (settings.mic_each_position == 1) return "Get ready to measure...";
    if (!micsEach)
      return "Get ready to measure microphone position: " + position + " (" + micName(settings, d) + ")";
    return "Get ready to measure microphone array position: " + position;
  }
  const std::string speaker = speakerName(settings, step.speaker);
  if (!micsEach)
    return "Get ready to measure microphone position: " + position + " (" + micName(settings, d) +
           "), loudspeaker position: " + speaker;
  return "Get ready to measure loudspeaker position: " + speaker;
}

// Writes the list indexes of the loudspeakers to play in ascending order and returns how many
// there are; entries past that are left unset. Among 4 loudspeakers, a room mask of 10 gives 1 and
// 3. With several rooms, a room index out of range selects none.
int32_t measuredSpeakers(const MeasurementSettings& settings, int32_t order[PROJECT_MAX_SPEAKERS]) {
  const int32_t speakers = std::clamp<int32_t>(settings.nchan_spk, 0, PROJECT_MAX_SPEAKERS);
  uint64_t mask = ~uint64_t{0};
  if (settings.nrooms > 1)
    mask = settings.room >= 0 && settings.room < PROJECT_MAX_ROOMS ? settings.rooms[settings.room] : 0;
  int32_t count = 0;
  for (int32_t s = 0; s < speakers; ++s)
    if ((mask >> s) & 1u) order[count++] = s;
  return count;
}

// Places a switch 0.3 s after the end of the sweep in its segment. A 5 s sweep at 48000 Hz with
// segments of 300000 samples puts switch 2 at 254400 + 600000 = 854400. The sum is formed in
// double, so a long run does not overflow 32 bits.
int64_t switchPointSamples(float sweepLenS, float sampleRateHz, int32_t switchIndex, int32_t segmentSamples) {
  return static_cast<int64_t>((sweepLenS + kSwitchIntoPadS) * sampleRateHz +
                              static_cast<double>(switchIndex) * segmentSamples);
}

// Returns the channel that follows a switch, so switch 0 already leads to the second entry. Three
// channels in two passes give entries 1, 2, 0, 1, 2, and any later switch returns to entry 0. The
// list must hold at least one channel.
int32_t switchChannel(const int32_t* channels, int32_t count, int32_t switchIndex, bool twoPasses) {
  if (twoPasses) return switchIndex < 2 * count - 1 ? channels[(switchIndex + 1) % count] : channels[0];
  return switchIndex < count - 1 ? channels[switchIndex + 1] : channels[0];
}

// Returns -1 until the preroll is complete and 10 when there is nothing to play or record;
// otherwise the fraction done. The longer of the two streams sets the pace. Positions are compared
// with frames times channels, so they count single samples, not frames.
double measuringProgress(const PlayrecState& state) {
  if (static_cast<uint64_t>(state.preroll_count.load()) < static_cast<uint64_t>(state.preroll_frames))
    return -1.0;
  const int64_t recorded = state.rec_frames * state.rec_channels;
  const int64_t played = state.play_frames * state.play_channels;
  const bool byRecording = state.rec_frames > state.play_frames;
  const int64_t total = byRecording ? recorded : played;
  if (total == 0) return 10.0;
  const int64_t done = byRecording ? state.rec_pos.load() : state.play_pos.load();
  return static_cast<double>(done) / static_cast<double>(total);
}

// Finds the largest absolute sample of one microphone, or of all when mic is negative. samplesLeft
// counts only the measured channels, without the inputs skipped by the offset.
float recordedPeak(const float* input, int64_t frames, int32_t inputOffset, int32_t channels, int32_t mic,
                   int64_t samplesLeft) {
  if (channels <= 0 || mic >= channels) return 0.0f;
  const int64_t samples = std::clamp<int64_t>(samplesLeft, 0, frames * channels);
  const int64_t stride = int64_t{inputOffset} + channels;
  float peak = 0.0f;
  for (int64_t i = 0; i < samples; ++i) {
    const int64_t channel = i % channels;
    if (mic >= 0 && channel != mic) continue;
    // Each interleaved frame holds inputOffset skipped inputs before the measured ones. With
    // offset 2 and 2 channels, sample 3 is channel 1 of frame 1, at 1 * 4 + 2 + 1 = 7.
    peak = std::max(peak, std::fabs(input[(i / channels) * stride + inputOffset + channel]));
  }
  return peak;
}

// The tiny addend keeps the logarithm finite: silence gives -400 dB instead of minus infinity.
float peakDbfs(float peak) { return 20.0f * std::log10(peak + 1e-20f); }

// The limits are not symmetric: exactly -1 dB is too high, while exactly -40 dB is still fine.
RecordingLevel recordingLevel(float peakDb) {
  if (peakDb >= kTooHighDb) return RecordingLevel::tooHigh;
  if (peakDb < kTooLowDb) return RecordingLevel::tooLow;
  return RecordingLevel::fine;
}

// Input and output must differ by index and also by name, so one device listed under two indexes
// needs no correction. Two list indexes out of range both give an empty name and count as equal.
bool needsDriftCorrection(const ProjectState& state) {
  const MeasurementSettings& m = state.measurement;
  return m.input_device_index != m.output_device_index &&
         deviceName(state.input_device_names, state.n_input_devices, m.input_list_index) !=
             deviceName(state.output_device_names, state.n_output_devices, m.output_list_index) &&
         m.spk_each_position != 0 && m.nchan_spk != 1;
}

DriftRange driftRange(const MeasurementSettings& settings) {
  const int32_t positions = std::clamp<int32_t>(settings.nchan_mic, 1, PROJECT_MAX_MICS);
  // Unless there are several positions and the first drift is nonzero, only slot 0 is read, so
  // each minimum equals its maximum.
  const int32_t count = positions >= 2 && settings.time_drift_ppm[0] != 0.0f ? positions : 1;
  DriftRange range{};
  minMax(settings.time_drift_ppm, count, range.ppmMin, range.ppmMax);
  minMax(settings.time_drift_err, count, range.errorMinDb, range.errorMaxDb);
  minMax(settings.time_drift_ms, count, range.lagMinMs, range.lagMaxMs);
  return range;
}

// The caller's masks are used when all loudspeakers share a step or one microphone is moved. In
// the remaining case they are ignored and each loudspeaker gets a mask of its own, such as 4 for
// index 2.
std::vector<TruncationCall> truncationPlan(const MeasurementSettings& settings, const uint64_t* masks,
                                           int32_t groupCount) {
  const int32_t micsEach = settings.mic_each_position;
  const int32_t mics = settings.nchan_mic;
  std::vector<TruncationCall> plan;
  // Microphone groups of micsEach when that is 2 or more, else all microphones at once.
  const auto byMicGroups = [&](int32_t mode, uint64_t mask) {
    if (micsEach < 2) {
      plan.push_back({mode, mask, 0, 0});
      return;
    }
    // Nine microphones in threes start at 0, 3 and 6. The count must be a multiple of micsEach, as
    // microphoneCountError demands, or the last group would reach past the microphones.
    for (int32_t first = 0; first < mics; first += micsEach) plan.push_back({mode, mask, micsEach, first});
  };
  if (settings.spk_each_position == 1) {
    for (int32_t g = 0; g < groupCount; ++g) byMicGroups(micsEach == 0 ? 1 : 0, masks[g]);
  } else if (micsEach == 0) {
    for (int32_t g = 0; g < groupCount; ++g) plan.push_back({2, masks[g], 0, 0});
  } else {
    const int32_t speakers = std::clamp<int32_t>(settings.nchan_spk, 0, PROJECT_MAX_SPEAKERS);
    for (int32_t s = 0; s < speakers; ++s) byMicGroups(0, uint64_t{1} << s);
  }
  return plan;
}
