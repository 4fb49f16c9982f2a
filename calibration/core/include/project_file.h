#pragma once
// The text sections of a measurement project and the dsp_params section:
// ini dumps written into an open stream at its position (the stream stays
// open and is not flushed), read back from a file path.
//
// Writers return 0 when everything was written, 5 when the dictionary cannot
// be created, another non-zero value when a key cannot be set; nothing is
// written then. Readers write the given record in place and return 0 when
// the file was read, 1 when it cannot be loaded or a required key is missing
// or invalid (fields read before the failure stay written).

#include <stdio.h>

#include "project_state.h"

// Sections "format" to "noise".
int writeProjectSettings(const ProjectState& state, FILE* file);
int readProjectSettings(const char* path, ProjectState& state);

// Sections "mixer" and "bmgt": the current DspParams of the main
// configuration, for the state's nchan_spk loudspeakers.
int writeProjectMixer(const ProjectState& state, FILE* file);
int readProjectMixer(const char* path, ProjectState& state);

// Sections "preset_1" to "preset_10". The reader returns the number of
// leading complete presets, 0 to 10.
int writeProjectPresets(const ProjectState& state, FILE* file);
int readProjectPresets(const char* path, ProjectState& state);

// The dsp_params section: every field of the record in field order.
int writeDspParamsFile(FILE* file, const DspParams& params);
