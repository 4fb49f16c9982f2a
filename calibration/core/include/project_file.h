#pragma once
// The text sections of a measurement project and the dsp_params section:
// ini dumps written into an open stream at its position (the stream stays
// open and is not flushed), read back from a project file read once.
//
// Writers return 0 when everything was written, 5 when the dictionary cannot
// be created, 1 when a key cannot be set or a count of the record does not
// fit its arrays; nothing is written then. Readers write the given record in
// place and return 0 when the file was read, 1 when it cannot be loaded, a
// required key is missing or invalid, or a count in the file does not fit
// the record's arrays (fields read before the failure stay written; nothing
// is written past an array). A value is a number only when its whole text
// (blanks around it aside) is one in base 10: digits with an optional sign,
// for a real also a fraction and an exponent; it is invalid when it is no
// number or none its field can hold (nan, inf, beyond the field's type).
// Each key has the range of the control or field it goes to, the project's
// own counts for a selection; a value outside it is held to the nearer end
// (a level, a time, a frequency), replaced by the key's default (a choice,
// an index, a switch) or, for a value that would send the box's settings
// elsewhere, refuses the file. A required key that only chooses what the
// program shows (a view's position or switch, the smoothing, the Tuning
// page's selections, the test sweep's loudspeaker, the test signal) must be
// there, but a value of it that is no number is replaced like one outside
// its range. Two keys that bound a range (an analysis window's start and
// stop, a frequency range) are replaced together by their defaults when the
// lower is not below the upper, as read or as held, or when both lie beyond
// the same end of their ranges.

#include <stdio.h>

#include <string>
#include <vector>

#include "base/ini_file.h"
#include "project_state.h"

// The largest project file read, in bytes and in keys and sections: over
// twenty times the largest a save writes (752 KB, 18208 entries).
inline constexpr size_t kProjectFileMaxBytes = size_t{16} << 20;
inline constexpr size_t kProjectFileMaxEntries = size_t{1} << 19;

// A project file read once and parsed, which the readers below take, so
// that an opening reads the file once and every section, the device
// settings' included (voq_config_file_ functions on `ini`), comes from the
// same bytes.
struct ProjectFile {
  base::IniFilePtr ini;  // null when the file could not be read
  std::string problem;   // then why, as one sentence
};

// Reads the file at path once, from the regular file opened, within
// kProjectFileMaxBytes, and parses it. A file that cannot be read is
// refused with "<path> <why>." in base_file_refusal_text's words ("is too
// large (over 16 MB)", "is not a regular file"), one of more entries than
// kProjectFileMaxEntries with "<path> holds more than 524288 settings.", one
// that cannot be parsed with "The file cannot be read as a project."; each
// prints the reason and "Error: could not load config file." on standard
// error.
ProjectFile readProjectFile(const char* path);

// What a reader found beside the values it stored: why it failed, and the
// keys ("section:key") whose values no control or field of the program can
// hold and which it replaced (held to the nearer end of their range, or set
// to their default).
struct ProjectReadNotes {
  std::string problem;  // one sentence; empty when the reading did not fail
  std::vector<std::string> replaced;
  std::vector<std::string> cutNames;  // a warning for each name cut to its slot
  // The keys of names that were not well-formed UTF-8, each bad byte
  // replaced with '?' (base/utf8.h).
  std::vector<std::string> repairedNames;
};

// Sections "format" to "noise".
int writeProjectSettings(const ProjectState& state, FILE* file);
// The text writeProjectSettings writes, made without a dictionary (in far
// less time, for comparing what two states would write); empty when the
// writer would fail.
std::string projectSettingsText(const ProjectState& state);
int readProjectSettings(const ProjectFile& file, ProjectState& state, ProjectReadNotes* notes = nullptr);
int readProjectSettings(const char* path, ProjectState& state, ProjectReadNotes* notes = nullptr);
// The values of these sections held as the reader holds what it reads
// (the selections of loudspeakers and positions to the counts among them),
// without a file and without a note; a value that would refuse a file
// stays.
void holdProjectSettings(ProjectState& state);

// Sections "mixer" and "bmgt": the current DspParams of the main
// configuration, for the state's nchan_spk loudspeakers. The reader refuses
// more than 20 cells in use.
int writeProjectMixer(const ProjectState& state, FILE* file);
int readProjectMixer(const ProjectFile& file, ProjectState& state, ProjectReadNotes* notes = nullptr);
int readProjectMixer(const char* path, ProjectState& state, ProjectReadNotes* notes = nullptr);

// Sections "preset_1" to "preset_10", for the state's nchan_spk loudspeakers
// and the current record's neq cells, each preset a dump of its own; a
// failing preset ends the writer, the presets before it stay written. The
// reader sets each preset to a copy
// of the current record before reading its section and returns the number
// of leading complete presets, 0 to 10; its notes name the replaced values
// of those presets.
int writeProjectPresets(const ProjectState& state, FILE* file);
int readProjectPresets(const ProjectFile& file, ProjectState& state, ProjectReadNotes* notes = nullptr);
int readProjectPresets(const char* path, ProjectState& state, ProjectReadNotes* notes = nullptr);

// The dsp_params section: every field of the record in field order.
int writeDspParamsFile(FILE* file, const DspParams& params);
