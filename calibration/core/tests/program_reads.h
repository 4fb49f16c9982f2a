#pragma once
// The reads each program runs when it opens a file the user chose, through
// the functions it calls and in their order, for the table of readers
// (calibration/tests/file_readers_test.cpp) and the readers' benchmark
// (calibration/bench/file_readers_bench.cpp): whether the file was read,
// and what was said. The preferences files, read through the framework, are
// in calibration/tests/preferences_read.h.

#include <stddef.h>

#include <memory>
#include <string>

#include "measurement_wav.h"
#include "mic_calibration.h"
#include "project_file.h"
#include "project_save.h"
#include "startup_project.h"
#include "voq_export.h"
#include "voq_file.h"
#include "voq_file_messages.h"
#include "wav_input.h"
#include "wave_read.h"

namespace program_reads {

struct Outcome {
  bool read;
  std::string said;
};

// VOQ Configuration's Open Settings: the file read once, its version, the
// loudspeaker format it names and every section for the file's model.
inline Outcome openSettings(const std::string& path) {
  voq::FileMessages messages;
  const base::IniFilePtr file(voq_config_file_read(path.c_str()));
  int format = 0, model = 0, speakerFormat = 0;
  bool read = voq_config_file_read_version(&format, &model, file.get()) == VOQ_OK;
  if (read) {
    VoqRecords records{};
    voq_config_file_read_speaker_fmt(&speakerFormat, file.get());
    read = voq_config_file_load_control(&records.control, file.get()) == VOQ_OK &&
           voq_config_file_load_setup(&records.setup, file.get(), model) == VOQ_OK &&
           voq_config_file_load_inputs(&records.inputs, file.get(), model) == VOQ_OK &&
           voq_config_file_load_presets(&records.presets, file.get()) == VOQ_OK &&
           voq_config_file_load_calibration(&records.calibration, file.get(), model) == VOQ_OK;
  }
  return {read, messages.take()};
}

// VOQ Calibration's Import .voq, for a VOQ08A.
inline Outcome importVoq(const std::string& path) {
  VoqRecords records{};
  std::string problem, warnings;
  const bool read = loadVoqRecords(path.c_str(), VOQ_MODEL_VOQ08A, records, problem, warnings);
  return {read, problem};
}

// VOQ Calibration's Open Measurement up to the WAVE pair, for the program of
// `softwareType`: the project's files checked, the file read once, then its
// settings, mixer, device settings and presets; into `live` when given.
inline Outcome openMeasurement(const std::string& path, int32_t softwareType = 8000,
                               ProjectState* live = nullptr) {
  const ProjectFileNames names = projectFileNames(path);
  if (const std::string refusal = projectFilesRefusal(path, names); !refusal.empty()) return {false, refusal};
  const ProjectFile project = readProjectFile(path.c_str());
  auto own = std::make_unique<ProjectState>();
  if (!live) live = own.get();
  resetToStartupProject(*live, softwareType);
  ProjectReadNotes notes;
  const bool read =
      readProjectSettings(project, *live, &notes) == 0 && readProjectMixer(project, *live, &notes) == 0;
  auto device = std::make_unique<DeviceSettingsRecords>();
  loadDeviceSettings(project, modelCodeForSoftwareType(softwareType), *device);
  readProjectPresets(project, *live);
  return {read, notes.problem};
}

// The rest of Open Measurement: the WAVE pair beside the project, read within
// maxBytes of memory (the program's bound is kWavPairMaxBytes).
inline Outcome openMeasurementPair(const std::string& path, size_t maxBytes) {
  auto live = std::make_unique<ProjectState>();
  const Outcome project = openMeasurement(path, 8000, live.get());
  if (!project.read) return project;
  WavPair pair;
  const WavPairStatus status = readWavPair(projectFileNames(path), *live, pair, nullptr, maxBytes);
  return {status == WavPairStatus::read, status == WavPairStatus::missing ? "missing" : pair.problem};
}

// The load of a WAVE file VOQ Calibration plays (the Testing tab's input,
// the songs, the road noise) at the project's rate, within maxBytes of
// memory (the program's bounds are kWavInputMaxBytes and
// kRoadNoiseMaxBytes): read, cut or refused, with what the user is told.
inline Outcome loadPlayedWave(const std::string& path, size_t maxBytes, float projectRate_Hz = 48000.0f) {
  const WaveRead read = readWave(path, playedWaveRequest(path, maxBytes, projectRate_Hz), nullptr);
  return {read.taken(), waveReadNotice(path, read, maxBytes).text};
}

// The Measurement page's Load Mic Cal.
inline Outcome loadMicCalibration(const std::string& path) {
  MeasurementSettings measurement{};
  std::string refusal;
  const MicCalReading reading = readMicCalibration(path.c_str(), measurement, &refusal);
  return {reading == MicCalReading::loaded, reading == MicCalReading::notOpened ? refusal : "not taken"};
}

}  // namespace program_reads
