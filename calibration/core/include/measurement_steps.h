#pragma once
// The arithmetic of the test sweep and the multi-position measurement: inputs
// and steps, the prompts, the points at which the box is switched to the next
// loudspeaker, progress, level checks, the rooms, clock-drift correction and
// the truncation of the submitted responses.

#include <stdint.h>

#include <string>
#include <vector>

#include "playrec.h"
#include "project_state.h"

// ==== Inputs and steps ====

// Inputs recorded at each step: 1 when mic_each_position is 0, nchan_mic when
// it is 1, else mic_each_position.
int32_t inputsPerStep(const MeasurementSettings& settings);

// With mic_each_position >= 2: the alert text when it exceeds nchan_mic or
// does not divide it; null otherwise.
const char* microphoneCountError(const MeasurementSettings& settings);

// ==== What the sound card can record ====

// The highest input channel offset a project holds, whatever the card.
constexpr int32_t kInputOffsetMax = 128;

struct InputLimits {
  int32_t maxOffset;       // 0..kInputOffsetMax
  int32_t maxMicrophones;  // 1..PROJECT_MAX_MICS
};

// The largest input offset and microphone count with which the inputs each
// step records (inputsPerStep, from the offset on) lie on a card with
// `cardInputs` inputs; a negative count (nothing known of the card) limits
// nothing beyond the fields' own ranges. The microphone count is limited
// only where every microphone is recorded at once (mic_each_position 1);
// otherwise the positions follow one another on the same inputs.
InputLimits inputLimits(const MeasurementSettings& settings, int32_t cardInputs);

// Lowers the offset, then the microphone count, to inputLimits; true when
// either changed.
bool holdToInputs(MeasurementSettings& settings, int32_t cardInputs);

struct MeasurementStep {
  int32_t position;  // microphone step d
  int32_t speaker;   // loudspeaker step n
};

// nchan_mic / inputsPerStep microphone steps; one loudspeaker step each when
// spk_each_position is 1, else nchan_spk.
int32_t microphoneSteps(const MeasurementSettings& settings);
int32_t speakerSteps(const MeasurementSettings& settings);

// The step "Repeat Previous Measurement" goes back to: n - 1, or d - 1 with n
// staying 0.
MeasurementStep previousStep(MeasurementStep step);

// "Get ready to measure ..." for the step, by spk_each_position and
// mic_each_position; names are read within their slots.
std::string stepPrompt(const MeasurementSettings& settings, MeasurementStep step);

// ==== Rooms ====

// The loudspeakers one measurement plays, in the order it plays them: all
// nchan_spk, or with more than one room those of the current room's mask in
// ascending order (none for a room outside the masks). Returns their count.
int32_t measuredSpeakers(const MeasurementSettings& settings, int32_t order[PROJECT_MAX_SPEAKERS]);

// ==== The running measurement ====

// Recorded samples (all channels) past which the task makes its i-th switch
// (i from 0): trunc((sweepLenS + 0.3) x sampleRateHz + i x segmentSamples),
// 0.3 s into the pad after the i-th loudspeaker's sweep.
int64_t switchPointSamples(float sweepLenS, float sampleRateHz, int32_t switchIndex, int32_t segmentSamples);

// The device output the i-th switch selects among the `count` outputs of
// `channels`: the next one, and after the last the first again; with two
// passes (drift correction) the sequence runs twice and ends on the first.
int32_t switchChannel(const int32_t* channels, int32_t count, int32_t switchIndex, bool twoPasses);

// Progress of a measuring task: -1 during the pre-roll, then the share done
// of the longer pass (recording when it has more frames, else playback); a
// pass of length 0 counts as 10.
double measuringProgress(const PlayrecState& state);

// Largest absolute value among the recorded samples of an interleaved input
// block (frames of inputOffset skipped channels followed by `channels`
// recorded ones): every recorded channel for mic < 0, else channel mic only;
// no more than samplesLeft recorded samples (counted over the channels).
float recordedPeak(const float* input, int64_t frames, int32_t inputOffset, int32_t channels, int32_t mic,
                   int64_t samplesLeft);

// ==== Levels ====

// 20 log10(peak + 1e-20).
float peakDbfs(float peak);

enum class RecordingLevel { fine, tooHigh /* -1 dBFS or above */, tooLow /* below -40 dBFS */ };
RecordingLevel recordingLevel(float peakDb);

// ==== Clock drift ====

// Two different devices with different names (at the list indices in the
// state's device lists), loudspeakers measured at each position and more
// than one loudspeaker.
bool needsDriftCorrection(const ProjectState& state);

struct DriftRange {
  float ppmMin, ppmMax;
  float errorMinDb, errorMaxDb;
  float lagMinMs, lagMaxMs;
};
// Over all positions with two or more and a drift of position 0 other than
// 0; otherwise position 0's values.
DriftRange driftRange(const MeasurementSettings& settings);

// ==== Submission ====

struct TruncationCall {
  int32_t mode;
  uint64_t speakerMask;
  int32_t micGroup;  // microphones per group; 0: all
  int32_t firstMic;
};

// The cal_truncaterirs calls after submitting the groups of `masks`, by
// spk_each_position and mic_each_position.
std::vector<TruncationCall> truncationPlan(const MeasurementSettings& settings, const uint64_t* masks,
                                           int32_t groupCount);
