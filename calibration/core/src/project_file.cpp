/*
 * Each function ignores its arguments and returns a fixed code: 1, the failure code, except
 * readProjectPresets, where 0 means that no preset was complete.
 */
#include "project_file.h"

// Placeholders: nothing is written or read yet.

int writeProjectSettings(const ProjectState&, FILE*) { return 1; }
int readProjectSettings(const char*, ProjectState&) { return 1; }
int writeProjectMixer(const ProjectState&, FILE*) { return 1; }
int readProjectMixer(const char*, ProjectState&) { return 1; }
int writeProjectPresets(const ProjectState&, FILE*) { return 1; }
int readProjectPresets(const char*, ProjectState&) { return 0; }
int writeDspParamsFile(FILE*, const DspParams&) { return 1; }
