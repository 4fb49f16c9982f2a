// VOQ Calibration's project readers on any bytes, in the order its opening
// calls them (controller/CALDelegateOpenSave.cpp) up to the WAVE pair: the
// file read once, then from what it parsed the settings, the mixer, the
// refusals of what the program cannot hold, the device settings and the
// presets, then the pair beside the file. The parse is iniparser_load's. The input
// is the project file, then optionally the excitation and the measurement
// file, separated by fuzz::kPartSeparator.
//
// Every name slot the readers fill holds its terminator and well-formed
// UTF-8, as does every note; counts stay within their arrays; a project the
// opening takes can be written again; a pair that reads holds what the
// project's counts make, and one that does not says why. A project the
// opening takes gives the pair's status as its outcome ("pair_read",
// "pair_missing", "pair_damaged", "pair_unusable").

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cal_setup.h"
#include "fuzz_support.h"
#include "ini_reference.h"
#include "measurement_wav.h"
#include "project_file.h"
#include "project_fitting.h"
#include "project_save.h"
#include "startup_project.h"
#include "voq_export.h"

namespace {

constexpr int32_t kProgramTypes[] = {2000, 4000, 8000, 16000};

void checkNotes(const ProjectReadNotes& notes) {
  fuzz::checkUtf8(notes.problem, "the reader's problem is UTF-8");
  for (const auto* list : {&notes.replaced, &notes.cutNames, &notes.repairedNames})
    for (const std::string& note : *list) fuzz::checkUtf8(note, "the reader's notes are UTF-8");
}

void checkNames(const ProjectState& state) {
  const MeasurementSettings& m = state.measurement;
  for (const auto& name : m.names_mic) fuzz::checkNameField(name, "a microphone name is UTF-8");
  for (const auto& name : m.names_spk) fuzz::checkNameField(name, "a loudspeaker name is UTF-8");
  const MainSettings& main = state.main;
  for (const auto& name : main.spk_auto_link_name) fuzz::checkNameField(name, "a link set's name is UTF-8");
  for (const auto& name : main.spk_group_name) fuzz::checkNameField(name, "a group name is UTF-8");
  for (const auto& name : main.mic_group_name) fuzz::checkNameField(name, "a group name is UTF-8");
  for (const auto& name : main.preset_name) fuzz::checkNameField(name, "a preset name is UTF-8");
  for (const auto& name : main.gui_preset_name) fuzz::checkNameField(name, "a selection name is UTF-8");
  for (const auto& name : state.noise.auralization_name)
    fuzz::checkNameField(name, "an auralization name is UTF-8");
}

void checkCounts(const ProjectState& state) {
  const MeasurementSettings& m = state.measurement;
  fuzz::check(m.nchan_mic >= 0 && m.nchan_mic <= PROJECT_MAX_MICS, "the microphone count fits");
  fuzz::check(m.nchan_spk >= 0 && m.nchan_spk <= PROJECT_MAX_SPEAKERS, "the loudspeaker count fits");
}

// The opening up to the WAVE pair; false where it refuses the project.
bool open(const std::string& path, ProjectState& live, int32_t programType) {
  if (!projectFilesRefusal(path, projectFileNames(path)).empty()) return false;
  const ProjectFile project = readProjectFile(path.c_str());
  fuzz::checkUtf8(project.problem, "the reader's problem is UTF-8");
  ProjectReadNotes notes;
  const bool settingsRead = readProjectSettings(project, live, &notes) == 0;
  checkNotes(notes);
  checkNames(live);
  if (!settingsRead) return false;
  checkCounts(live);
  const bool mixerRead = readProjectMixer(project, live, &notes) == 0;
  checkNotes(notes);
  if (!mixerRead) return false;
  fuzz::check(live.dsp.neq >= 0 && live.dsp.neq + CAL_SETUP_TONE_CELLS <= DSP_MAX_EQ_CELLS, "neq fits");
  // Held once the mixer's cell count, which bounds the selected cell, is
  // the file's.
  auto held = std::make_unique<ProjectState>(live);
  holdProjectSettings(*held);
  fuzz::check(std::memcmp(held.get(), &live, sizeof live) == 0, "what the reader read is held already");
  fuzz::check(live.main.eq_select >= -1 && live.main.eq_select < live.dsp.neq,
              "the selected cell is one in use");
  if (projectRangeRefusal(live) || projectIndexRefusal(live) ||
      calSetupRefusal(calInitParamsFor(live.measurement, live.main, live.dsp, nullptr, 0)))
    return false;
  if (readProjectSettings(project, live) != 0 || tooManyLoudspeakers(live.measurement.nchan_spk, programType))
    return false;
  setDefaultGroupsWhenNone(live.main);

  auto device = std::make_unique<DeviceSettingsRecords>();
  if (loadDeviceSettings(project, modelCodeForSoftwareType(programType), *device)) {
    fuzz::check(device->presets.num_presets <= VOQ_MAX_PRESETS, "the device presets fit");
    fuzz::check(device->inputs.num_inputs <= VOQ_MAX_INPUTS, "the device inputs fit");
  }
  ProjectReadNotes presetNotes;
  const int32_t complete = readProjectPresets(project, live, &presetNotes);
  checkNotes(presetNotes);
  fuzz::check(complete >= 0 && complete <= PROJECT_PRESETS, "the complete presets are counted within ten");
  resetMissingPresets(live, complete);
  checkNames(live);
  fuzz::check(!projectSettingsText(live).empty(), "a project the opening takes can be written again");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> parts = fuzz::splitParts(data, size);
  const std::string path = fuzz::writeScratchFile("project.voqc", parts[0]);
  fuzz::checkIniAsIniparser(path, parts[0]);
  const ProjectFileNames names = projectFileNames(path);
  // A part that is not in the input is a file that is not there.
  for (const auto& [part, wavPath] :
       {std::pair{size_t{1}, &names.excitation}, {size_t{2}, &names.measurement}})
    if (parts.size() > part)
      fuzz::writeScratchFile(wavPath->substr(fuzz::scratchFolder().size()), parts[part]);
    else
      std::remove(wavPath->c_str());

  const int32_t programType = kProgramTypes[size % 4];
  auto live = std::make_unique<ProjectState>();
  resetToStartupProject(*live, programType);
  if (!open(path, *live, programType)) return fuzz::refused();

  auto pair = std::make_unique<WavPair>();
  const WavPairStatus status = readWavPair(names, *live, *pair);
  fuzz::checkUtf8(pair->problem, "the pair's problem is UTF-8");
  switch (status) {
    case WavPairStatus::read: {
      const MeasurementSettings& m = live->measurement;
      fuzz::check(pair->frames > 0 && pair->excitation.size() == static_cast<size_t>(pair->frames),
                  "the excitation holds one segment");
      fuzz::check(pair->measurement.size() == static_cast<size_t>(m.nchan_mic) *
                                                  static_cast<size_t>(m.nchan_spk) *
                                                  static_cast<size_t>(pair->frames),
                  "the measurement holds a segment per position and loudspeaker");
      fuzz::check(pair->fs_Hz == m.sfreq_Hz, "the pair is at the project's rate");
      return fuzz::taken("pair_read");
    }
    case WavPairStatus::missing:
      fuzz::check(parts.size() < 3, "a pair with both files there is not missing");
      return fuzz::taken("pair_missing");
    case WavPairStatus::damaged:
      fuzz::check(pair->problem.rfind(fuzz::scratchFolder(), 0) == 0, "a damaged pair names its file");
      fuzz::check(pair->excitation.empty() && pair->measurement.empty(), "a damaged pair holds nothing");
      return fuzz::taken("pair_damaged");
    case WavPairStatus::unusable:
      fuzz::check(!pair->problem.empty(), "an unusable pair says why");
      return fuzz::taken("pair_unusable");
    case WavPairStatus::stopped:
      fuzz::check(false, "a read without hooks is not stopped");
      break;
  }
  return fuzz::refused();
}
