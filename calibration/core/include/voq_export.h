#pragma once
// The project's calibration as a .voq settings file of the box, and the
// box's settings read back from one.

#include <string>

#include "project_state.h"
#include "voq.h"

// The box's settings records, in the order of the file's sections.
struct VoqRecords {
  voq_control control;
  voq_setup setup;
  voq_inputs inputs;
  voq_presets presets;
  voq_calibration calibration;
};

// The model code of a program type offline: 2000 577, 4000 1089, 8000 2113,
// 16000 4161, any other 0.
int modelCodeForSoftwareType(int softwareType);

// Why the project cannot become a calibration section (a line for the
// user): more than 16 loudspeakers, more than 10 cells, a loudspeaker on
// an output the record lacks or a cell type outside 0..36; empty when it
// can.
std::string voqExportRefusal(const ProjectState& live);

// The mixer record's upmix room values into the setup record.
void copyClarityToSetup(const DspParams& dsp, voq_setup& setup);

// The calibration section: the model's defaults, then the live mixer
// record's values for the loudspeakers' outputs, the box's types for the
// cells. Only for a project voqExportRefusal accepts.
voq_calibration exportedCalibration(const ProjectState& live, float lfeGain_dB, int modelCode);

// Writes version, control, setup, inputs, presets and calibration (control,
// inputs and presets only with withDeviceSettings) the safe way; false, with
// an existing file left as it was, when any of it fails.
bool saveVoqExport(const char* path, int modelCode, const VoqRecords& records, bool withDeviceSettings);

// Reads control, setup, inputs, presets and calibration for the model from
// one read of the file (voq_config_file_read), converting a file of another
// model; false at the first section that
// cannot be read (the records then hold partial data), with why in problem:
// what the settings-file reader said (a line each): the section the file
// lacks, or the keys that stop a section. After a file read whole, `warnings` holds the reader's
// warnings of the values it replaced (each line ended by a line feed);
// otherwise it is empty.
bool loadVoqRecords(const char* path, int modelCode, VoqRecords& records, std::string& problem,
                    std::string& warnings);
