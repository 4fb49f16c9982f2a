#pragma once
// The text of a measurement project as a save writes it and the device
// settings sections an opening loads from it: the settings sections, "mixer"
// and "bmgt" with the main configuration, the ten presets, then, when the
// program holds device settings, the sections of the device settings file.

#include <stdint.h>
#include <stdio.h>

#include "project_file.h"
#include "project_state.h"
#include "voq_records.h"

// The live project as a file holds it: while mixer preset p is selected
// (preset >= 0) the live current record is that preset and the main
// configuration lies aside; the image has the preset in presets[p] and the
// main configuration as its current record.
ProjectState projectSaveImage(const ProjectState& live, const DspParams& mainConfiguration);

// The device settings a project carries. The setup is the one to write.
struct DeviceSettingsRecords {
  int32_t modelCode;
  voq_control control;
  voq_setup setup;
  voq_inputs inputs;
  voq_presets presets;
};

// The setup record a save writes: `setup` takes the clarity of the live
// current record (it is the program's own record and keeps it); the copy
// written has the project's loudspeaker format.
voq_setup projectSetupRecord(voq_setup& setup, const ProjectState& live);

enum class ProjectWriteStage { none, settings, mixer, presets, deviceSettings };

struct ProjectWriteResult {
  int code = 0;  // the failing writer's result; 0 when everything was written
  ProjectWriteStage failed = ProjectWriteStage::none;
};

// Writes the image into the open file, stopping at the first writer that
// fails; the device sections only with `device`.
ProjectWriteResult writeProjectFile(FILE* file, const ProjectState& image,
                                    const DeviceSettingsRecords* device);

// The quit and open questions' comparison: true when a save of each image
// with its device settings (none: null) writes the same project, the
// window's own state (the "gui" section) aside. The settings sections are
// compared as written, so that fields a save does not write there (the
// sound-card choice, entries past the project's counts) take no part, and
// an image whose settings the writer refuses differs from every other; the
// mixer records and the device settings count byte for byte.
bool savesTheSameProject(const ProjectState& a, const DeviceSettingsRecords* deviceA, const ProjectState& b,
                         const DeviceSettingsRecords* deviceB);

// Loads the four device settings sections of a project file for the model
// into `loaded` (zeroed first): control, setup, inputs, presets, stopping at
// the first that fails. True only when all four were loaded.
bool loadDeviceSettings(const ProjectFile& file, int32_t modelCode, DeviceSettingsRecords& loaded);
bool loadDeviceSettings(const char* path, int32_t modelCode, DeviceSettingsRecords& loaded);
