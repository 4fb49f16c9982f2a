#pragma once
// Fitting an opened project to the program: the model behind a program type,
// the refusals of a project the program cannot hold, and the values the
// opening sets or replaces (groups, the bass-management centre, loudspeaker
// sizes, the test-signal mode, the sub overheads, incomplete presets, the
// subwoofer output).

#include <stdint.h>

#include "project_state.h"

// The bit of a program type's last output in an output mask: 0x8, 0x80,
// 0x8000; 0 for 2000 and any other type.
uint32_t lastOutputBit(int32_t programType);

// The outputs of a program type's box: 2, 4, 8 or 16 for 2000, 4000, 8000
// and 16000; as many as a box can have for any other type.
int32_t outputsOfProgramType(int32_t programType);

// More loudspeakers than a program of this type has outputs: 9 or more on
// 8000, 5 or more on 4000, 3 or more on 2000; 16000 and other types take
// every count.
bool tooManyLoudspeakers(int32_t loudspeakers, int32_t programType);

// Why the state cannot be taken over as it stands, or null: an index the
// program would use outside its array (the selected mixer preset).
const char* projectIndexRefusal(const ProjectState& state);

// The ranges of the program's own controls for the values that size the
// calibration library's buffers: sweep length and pad (Measurement page) and
// the longest impulse response (Tuning page).
constexpr float kSweepLengthMinS = 1.0f, kSweepLengthMaxS = 6.0f;
constexpr float kSweepPadMinS = 1.0f, kSweepPadMaxS = 4.0f;
constexpr float kIrLengthMaxMinMs = 100.0f, kIrLengthMaxMaxMs = 4000.0f;

// A sweep of this many seconds lies within the Measurement page's range
// (allowing for the rounding of a length taken from a segment of samples).
bool sweepLengthAllowed(float seconds);

// Why the state cannot be taken over, or null: a sweep length, sweep pad or
// longest impulse response outside what the program's controls can set.
const char* projectRangeRefusal(const ProjectState& state);

// When no loudspeaker group is on: groups "FL, FR" (loudspeakers 0 and 1)
// and "All"; microphone groups "1", "3" (positions 0 to 2) and "All". The
// other groups keep their values.
void setDefaultGroupsWhenNone(MainSettings& main);

// The last of the first nchan_spk loudspeakers named exactly `name`, or -1.
int32_t lastLoudspeakerNamed(const MeasurementSettings& measurement, const char* name);

// Loudspeaker s is in a channel-copy group without being its source.
bool isCopyTarget(const MeasurementSettings& measurement, int32_t speaker);

// Loudspeaker size LARGE (0) for copies that are not their group's source,
// for subwoofers, and for every loudspeaker of a 2-output project.
void setLargeLoudspeakers(ProjectState& state, int32_t fileProgramType);

// An opened project's sub overheads once their marks of none (above 96)
// are resolved: the measured one, when connected, takes the box's,
// `deviceOverheadDb`; the mixer record's takes the measured one, or when
// that is none too, `deviceOverheadDb` (without a box, that of the
// calibration record the program holds for the model).
void takeSubOverheads(ProjectState& state, float deviceOverheadDb, bool connected);

enum class PresetFit {
  complete,     // all ten presets were in the file
  noneRead,     // "Could not open presets and reset presets."
  someMissing,  // "Less presets were in the file, reset additional presets."
};
// With fewer than ten complete presets: the main configuration selected, the
// missing presets (all when none) reset to the current record and unused.
PresetFit resetMissingPresets(ProjectState& state, int32_t completePresets);

// The subwoofer outputs of a project made for `fileProgramType` on a program
// of `programType`: sub follows sub_map; the file's last output (its model's
// subwoofer output) leaves the map, and a map that held outputs gets the
// program's last output instead. Not yet normalised.
voq_speaker_format subwooferOutputsFor(voq_speaker_format format, int32_t fileProgramType,
                                       int32_t programType);
