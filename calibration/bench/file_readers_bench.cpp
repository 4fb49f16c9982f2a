// The readers of the files the user or the system hands the programs, each
// on its program's own file of its kind and on the shapes that once froze a
// program or took gigabytes (many keys appended, a file followed by 2 GB of
// zeros, WAVE headers that claim gigabytes, many empty chunks, entities that
// stand for hundreds of megabytes): the time to the answer of the read the
// program runs on open or at its start (program_reads.h,
// preferences_read.h), against the same read of the program's own file, in
// one run. Each case's peak memory is the counter peak_MB: the case run once
// in a process of its own (this executable again), its peak resident size
// (VmHWM, which unlike ru_maxrss leaves out the process it was started
// from); the program's own file gives the baseline of a process that reads
// one. What the readers say goes to /dev/null.
//
// A case is a row of kCases: its key, the file (made once into a scratch
// folder), the read, the case of the program's own file it is set against,
// and, for a preferences file, where it is put before each read (the read
// sets aside what it refuses). Besides the shapes of the issue, each
// program's own file ten times over and its smallest entries (tiny keys) up
// to the bound show the time at the bound. The WAVE files are read as the
// Testing tab reads its input, within its bound of 1 GB: a file longer than
// that is cut, and its read takes the gigabyte.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CALPreferences.h"
#include "preferences_read.h"
#include "program_reads.h"
#include "testsupport/bench_table.h"
#include "testsupport/hostile_files.h"
#include "testsupport/scratch.h"
#include "testsupport/wave_shapes.h"

extern char** environ;

namespace {

// ==== The programs' own largest files

template <size_t Size>
void longestName(char (&field)[Size], size_t length) {
  std::memset(field, 0, Size);
  std::memset(field, 'W', std::min(length, Size - 1));
}

// A VOQ16A's settings with every input, preset and output in use, each name
// at its longest and each cell set.
void writeLargestSettings(const std::string& path) {
  const int model = VOQ_MODEL_VOQ16A;
  VoqRecords r{};
  voq_control_defaults(&r.control);
  voq_setup_defaults(&r.setup, model);
  voq_inputs_defaults(&r.inputs, model);
  voq_presets_defaults(&r.presets);
  voq_calibration_defaults(&r.calibration, model);
  r.inputs.num_inputs = VOQ_MAX_INPUTS;
  r.presets.num_presets = VOQ_MAX_PRESETS;
  longestName(r.inputs.dlna_name, VOQ_NAME_MAX_LENGTH);
  for (voq_input& input : r.inputs.inputs) longestName(input.name, VOQ_NAME_MAX_LENGTH);
  for (voq_preset& preset : r.presets.presets) longestName(preset.name, VOQ_NAME_MAX_LENGTH);
  for (auto& name : r.setup.room_name) longestName(name, VOQ_NAME_MAX_LENGTH);
  for (voq_output& output : r.calibration.outputs)
    for (voq_eq_cell& cell : output.eq) cell = voq_eq_cell{5, 19999.5f, -11.75f, 9.875f};
  voq_config_save_file(path.c_str(), model, &r.control, &r.setup, &r.inputs, &r.presets, &r.calibration);
}

// A project of 16 loudspeakers and 32 positions with every cell of the
// mixer and of each preset in use, each name at its longest, and the device
// settings sections.
void writeLargestProject(const std::string& path) {
  auto image = std::make_unique<ProjectState>();
  resetToStartupProject(*image, 16000);
  MeasurementSettings& m = image->measurement;
  m.nchan_spk = PROJECT_MAX_SPEAKERS;
  m.nchan_mic = PROJECT_MAX_MICS;
  for (auto& name : m.names_spk) longestName(name, PROJECT_NAME_SIZE - 1);
  for (auto& name : m.names_mic) longestName(name, PROJECT_NAME_SIZE - 1);
  image->dsp.neq = DSP_MAX_EQ_CELLS - 2;
  for (auto& channel : image->dsp.eq_cells)
    for (EqCell& cell : channel) cell = EqCell{1, 19999.123f, -11.123f, 9.123f};
  for (DspParams& preset : image->presets) preset = image->dsp;
  auto device = std::make_unique<DeviceSettingsRecords>();
  device->modelCode = VOQ_MODEL_VOQ16A;
  voq_control_defaults(&device->control);
  voq_setup_defaults(&device->setup, device->modelCode);
  voq_inputs_defaults(&device->inputs, device->modelCode);
  voq_presets_defaults(&device->presets);
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return;
  writeProjectFile(file, *image, device.get());
  std::fclose(file);
}

// VOQ Configuration's preferences: the folder of its last settings file.
void writeConfigurationPreferences(const std::string& path) {
  testsupport::writeFile(
      path,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE "
      "name=\"lastRootDirectory\" val=\"/home/anna/Einstellungen/Wohnzimmer\"/>\n</PROPERTIES>\n");
}

// VOQ Calibration's preferences as it saves them, compressed, with every key
// it keeps set: the folders, the window, the in-car connections and the
// sound-card devices.
void writeCalibrationPreferences(const std::string& path) {
  juce::PropertiesFile::Options options;
  options.storageFormat = CALPreferences::storageFormat;
  options.millisecondsBeforeSaving = -1;
  juce::PropertiesFile preferences(juce::File(path), options);
  for (const char* folder :
       {CALPreferences::lastRootDirectoryKey, CALPreferences::lastDataFileDirectoryKey,
        CALPreferences::lastAudioFileDirectoryKey, CALPreferences::lastAuralizationFileDirectoryKey,
        CALPreferences::lastDemoDirectoryKey, CALPreferences::lastNORVDirectoryKey})
    preferences.setValue(folder, "/home/anna/Messungen/Limousine 2024/Fahrersitz");
  preferences.setValue(CALPreferences::lastDataFileKey, "/home/anna/Messungen/Limousine 2024/fahrer.voqc");
  for (const char* place : {CALPreferences::lastWindowWidthKey, CALPreferences::lastWindowHeightKey,
                            CALPreferences::lastWindowXKey, CALPreferences::lastWindowYKey})
    preferences.setValue(place, 1280);
  for (const char* host : {CALPreferences::lastIPAddressKey, CALPreferences::lastIPAddress2Key})
    preferences.setValue(host, CALPreferences::defaultOscHost);
  for (const char* port : {CALPreferences::lastSendPortKey, CALPreferences::lastReceivePortKey,
                           CALPreferences::lastSendPort2Key, CALPreferences::lastReceivePort2Key})
    preferences.setValue(port, 8001);
  for (const char* device :
       {CALPreferences::soundInputKey, CALPreferences::soundOutputKey, CALPreferences::soundOutputHpKey})
    preferences.setValue(device, "Scarlett 18i20 USB, USB Audio; Multichannel");
  preferences.save();
}

// ==== The shapes

// The file at `from` with a section of `keys` keys appended.
void appendKeys(const std::string& from, const std::string& to, int keys) {
  std::string text = testsupport::readFile(from) + "\n[appended]\n";
  for (int n = 0; n < keys; ++n) text += "key_" + std::to_string(n) + " = " + std::to_string(n % 1000) + "\n";
  testsupport::writeFile(to, text);
}

// The file at `from` ten times over, as a file ten times the size a program
// writes is in its own shape.
void tenfold(const std::string& from, const std::string& to) {
  const std::string once = testsupport::readFile(from);
  std::string text;
  for (int copy = 0; copy < 10; ++copy) text += once;
  testsupport::writeFile(to, text);
}

void appendZeros(const std::string& from, const std::string& to) {
  testsupport::writeFile(to, testsupport::readFile(from));
  if (truncate(to.c_str(), off_t{2} << 30) != 0) std::perror(to.c_str());
}

// WAVE files at the project's rate; those that claim gigabytes hold a hole
// (a sparse file).
constexpr uint32_t kProjectRate = 48000;
const testsupport::WaveLayout kStereo{2, 16, false, kProjectRate};

void writeStereo(const std::string& path, size_t emptyChunks) {
  const std::string samples = testsupport::stereoRamp(size_t{10} * kProjectRate);
  testsupport::writeWaveFile(path, kStereo, samples, samples.size(), emptyChunks);
}

// The scratch folder with every file, made once.
const std::string& folder() {
  static testsupport::ScratchEnvironment scratch;
  static const bool made = [] {
    const auto at = [](const char* name) { return scratch.path(name); };
    writeLargestSettings(at("saved.voq"));
    appendKeys(at("saved.voq"), at("plus100k.voq"), 100000);
    appendKeys(at("saved.voq"), at("plus200k.voq"), 200000);
    appendZeros(at("saved.voq"), at("zeros.voq"));
    tenfold(at("saved.voq"), at("tenfold.voq"));
    testsupport::writeFile(at("tiny.voq"), testsupport::tinyIniKeys(VOQ_FILE_MAX_BYTES));
    writeLargestProject(at("saved.voqc"));
    appendKeys(at("saved.voqc"), at("plus100k.voqc"), 100000);
    tenfold(at("saved.voqc"), at("tenfold.voqc"));
    testsupport::writeFile(at("tiny.voqc"), testsupport::tinyIniKeys(kProjectFileMaxBytes));
    writeStereo(at("stereo.wav"), 0);
    testsupport::writeWaveFile(at("claims4GB.wav"), {64, 8, false, kProjectRate}, "", 4294967232u);
    testsupport::writeWaveFile(at("8ch2GB.wav"), {8, 16, false, kProjectRate}, "", uint64_t{2} << 30);
    writeStereo(at("chunks.wav"), 20000000);
    appendZeros(at("stereo.wav"), at("zeros.wav"));
    writeConfigurationPreferences(at("configuration.settings"));
    writeCalibrationPreferences(at("calibration.settings"));
    testsupport::writeFile(at("entity600.settings"), testsupport::entityReferencesXml(600));
    testsupport::writeFile(at("entity2000.settings"), testsupport::entityReferencesXml(2000));
    testsupport::writeFile(at("bound.settings"),
                           testsupport::tinyXmlValues(static_cast<size_t>(ui::PreferencesFile::maxBytes)));
    return true;
  }();
  static_cast<void>(made);
  return scratch.root();
}

std::string pathOf(const char* file) { return folder() + "/" + file; }

// ==== The cases

using Read = program_reads::Outcome (*)(const std::string& path);

program_reads::Outcome openLargestProject(const std::string& path) {
  return program_reads::openMeasurement(path, 16000);
}

program_reads::Outcome loadInput(const std::string& path) {
  return program_reads::loadPlayedWave(path, kWavInputMaxBytes);
}

program_reads::Outcome startConfiguration(const std::string& path) {
  return program_reads::startWithPreferences(path, program_reads::kConfigurationPreferences);
}

program_reads::Outcome startCalibration(const std::string& path) {
  return program_reads::startWithPreferences(path, program_reads::kCalibrationPreferences);
}

constexpr const char* kConfigurationSettings = "Kestrova/VOQ Configuration.settings";
constexpr const char* kCalibrationSettings = "Kestrova/VOQ Calibration.settings";

struct Case {
  const char* key;     // BM_FileRead/<key>
  const char* figure;  // what the row of the table says
  const char* file;    // in the scratch folder
  Read read;
  const char* baseline;  // the key of the program's own file of its kind
  bool taken;            // the read takes the file
  // Where the file is put before each read, in a folder of its own: a
  // preferences file, which the read sets aside when it refuses it; null:
  // read where it is.
  const char* placedAs = nullptr;
};

const Case kCases[] = {
    {"open_settings/saved", "Open Settings, the saved .voq", "saved.voq", program_reads::openSettings,
     nullptr, true},
    {"open_settings/plus100k", "Open Settings, +100k keys", "plus100k.voq", program_reads::openSettings,
     "open_settings/saved", false},
    {"open_settings/plus200k", "Open Settings, +200k keys", "plus200k.voq", program_reads::openSettings,
     "open_settings/saved", false},
    {"open_settings/zeros", "Open Settings, +2 GB zeros", "zeros.voq", program_reads::openSettings,
     "open_settings/saved", false},
    {"open_settings/tenfold", "Open Settings, the saved .voq ten times over", "tenfold.voq",
     program_reads::openSettings, "open_settings/saved", true},
    {"open_settings/tiny_keys", "Open Settings, 1 MB of tiny keys", "tiny.voq", program_reads::openSettings,
     "open_settings/saved", false},
    {"import/saved", "Import .voq, the saved .voq", "saved.voq", program_reads::importVoq, nullptr, true},
    {"import/plus100k", "Import .voq, +100k keys", "plus100k.voq", program_reads::importVoq, "import/saved",
     false},
    {"import/zeros", "Import .voq, +2 GB zeros", "zeros.voq", program_reads::importVoq, "import/saved",
     false},
    {"open_measurement/saved", "Open Measurement, the saved .voqc", "saved.voqc", openLargestProject, nullptr,
     true},
    {"open_measurement/plus100k", "Open Measurement, +100k keys", "plus100k.voqc", openLargestProject,
     "open_measurement/saved", true},
    {"open_measurement/tenfold", "Open Measurement, the saved .voqc ten times over", "tenfold.voqc",
     openLargestProject, "open_measurement/saved", true},
    {"open_measurement/tiny_keys", "Open Measurement, 16 MB of tiny keys", "tiny.voqc", openLargestProject,
     "open_measurement/saved", false},
    {"wave_input/stereo", "Testing tab input, 10 s of stereo", "stereo.wav", loadInput, nullptr, true},
    {"wave_input/claims_4GB", "Testing tab input, a header that claims 4 GB of 64 x 8 bits (a hole)",
     "claims4GB.wav", loadInput, "wave_input/stereo", true},
    {"wave_input/8ch_2GB", "Testing tab input, 2 GB of 8 x 16 bits (a hole)", "8ch2GB.wav", loadInput,
     "wave_input/stereo", true},
    {"wave_input/20M_chunks", "Testing tab input, 20 million empty chunks (160 MB) before 10 s", "chunks.wav",
     loadInput, "wave_input/stereo", true},
    {"wave_input/zeros", "Testing tab input, 10 s of stereo +2 GB zeros", "zeros.wav", loadInput,
     "wave_input/stereo", true},
    {"configuration_preferences/saved", "VOQ Configuration's start, its preferences",
     "configuration.settings", startConfiguration, nullptr, true, kConfigurationSettings},
    {"configuration_preferences/entity_600", "VOQ Configuration's start, an entity of 1 MB x 600",
     "entity600.settings", startConfiguration, "configuration_preferences/saved", false,
     kConfigurationSettings},
    {"configuration_preferences/entity_2000", "VOQ Configuration's start, an entity of 1 MB x 2000",
     "entity2000.settings", startConfiguration, "configuration_preferences/saved", false,
     kConfigurationSettings},
    {"configuration_preferences/bound", "VOQ Configuration's start, 4 MB of tiny values", "bound.settings",
     startConfiguration, "configuration_preferences/saved", true, kConfigurationSettings},
    {"calibration_preferences/saved", "VOQ Calibration's start, its preferences", "calibration.settings",
     startCalibration, nullptr, true, kCalibrationSettings},
    {"calibration_preferences/entity_600", "VOQ Calibration's start, an entity of 1 MB x 600",
     "entity600.settings", startCalibration, "calibration_preferences/saved", false, kCalibrationSettings},
    {"calibration_preferences/entity_2000", "VOQ Calibration's start, an entity of 1 MB x 2000",
     "entity2000.settings", startCalibration, "calibration_preferences/saved", false, kCalibrationSettings},
    {"calibration_preferences/bound", "VOQ Calibration's start, 4 MB of tiny values", "bound.settings",
     startCalibration, "calibration_preferences/saved", true, kCalibrationSettings},
};

const Case* caseOf(const std::string& key) {
  for (const Case& c : kCases)
    if (key == c.key) return &c;
  return nullptr;
}

// The path the case's read is given, in the scratch folder: its file, or
// a link to it put where the case says in a folder emptied first.
std::string placed(const Case& c, const std::string& scratch) {
  const std::string file = scratch + "/" + c.file;
  if (!c.placedAs) return file;
  namespace fs = std::filesystem;
  const fs::path place = fs::path(scratch) / "placed", path = place / c.placedAs;
  std::error_code failed;
  fs::remove_all(place, failed);
  fs::create_directories(path.parent_path(), failed);
  fs::create_hard_link(file, path, failed);
  if (failed) std::fprintf(stderr, "%s: %s\n", path.c_str(), failed.message().c_str());
  return path.string();
}

// What the child runs: the case, and the folder of the files.
constexpr const char* kChildCase = "VOQ_FILE_READERS_CASE";
constexpr const char* kChildFolder = "VOQ_FILE_READERS_FOLDER";

// This process's peak resident size, in MB.
double ownPeakMegabytes() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0.0;
  char line[256];
  double kilobytes = 0.0;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmHWM: %lf kB", &kilobytes) == 1) break;
  std::fclose(status);
  return kilobytes / 1024.0;
}

// Standard error goes to /dev/null while it lives.
class QuietStandardError {
 public:
  QuietStandardError() : saved_(dup(2)) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 2);
      close(null);
    }
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    dup2(saved_, 2);
    close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;
};

// The case's read once in a process of its own, which prints its peak
// resident size (MB); 0 when it could not run.
double peakMegabytes(const Case& c) {
  static std::map<std::string, double> measured;
  if (const auto found = measured.find(c.key); found != measured.end()) return found->second;
  const std::string setting = std::string(kChildCase) + "=" + c.key;
  const std::string scratch = std::string(kChildFolder) + "=" + folder();
  std::vector<char*> environment;
  for (char** variable = environ; *variable; ++variable) environment.push_back(*variable);
  environment.push_back(const_cast<char*>(setting.c_str()));
  environment.push_back(const_cast<char*>(scratch.c_str()));
  environment.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return 0.0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char self[] = "/proc/self/exe";
  char* arguments[] = {self, nullptr};
  pid_t child = 0;
  const bool spawned = posix_spawn(&child, self, &actions, nullptr, arguments, environment.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  char said[64] = {};
  const ssize_t got = read(out[0], said, sizeof said - 1);
  close(out[0]);
  double peak = 0.0;
  int status = 0;
  if (spawned && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
      got > 0)
    peak = std::atof(said);
  return measured[c.key] = peak;
}

// In the child, as its only check, run once the benchmarks' main has
// started (the framework's statics are made by then): the one read, its
// peak printed, then the process ends.
voq_bench::Agreement readInTheChild() {
  const char* key = std::getenv(kChildCase);
  const char* scratch = std::getenv(kChildFolder);
  const Case* c = key && scratch ? caseOf(key) : nullptr;
  if (!c) std::_Exit(2);
  {
    const QuietStandardError quiet;
    c->read(placed(*c, scratch));
  }
  std::printf("%.3f\n", ownPeakMegabytes());
  std::fflush(stdout);
  std::_Exit(0);
}

double fileMegabytes(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<double>(info.st_size) / (1024.0 * 1024.0) : 0.0;
}

void readFile(benchmark::State& state, const Case& c) {
  {
    const QuietStandardError quiet;
    std::string path = pathOf(c.file);
    for (auto _ : state) {
      if (c.placedAs) {
        state.PauseTiming();
        path = placed(c, folder());
        state.ResumeTiming();
      }
      benchmark::DoNotOptimize(c.read(path).read);
    }
  }
  state.counters["peak_MB"] = peakMegabytes(c);
  state.counters["file_MB"] = fileMegabytes(pathOf(c.file));
}

// Each own file is read, and each other taken or refused as the cases say.
voq_bench::Agreement readAsExpected() {
  int wrong = 0;
  for (const Case& c : kCases) {
    const program_reads::Outcome outcome = [&] {
      const QuietStandardError quiet;
      return c.read(placed(c, folder()));
    }();
    if (outcome.read != c.taken) {
      std::fprintf(stderr, "%s: %s (%s)\n", c.key, outcome.read ? "read" : "refused", outcome.said.c_str());
      ++wrong;
    }
  }
  return {static_cast<double>(wrong), 0.5};
}

bool registerAll() {
  if (std::getenv(kChildCase)) return voq_bench::addCheck("the child's read", readInTheChild);
  for (const Case& c : kCases) {
    benchmark::RegisterBenchmark(("BM_FileRead/" + std::string(c.key)).c_str(), readFile, c)
        ->Unit(benchmark::kMillisecond);
    if (c.baseline)
      voq_bench::addRow({std::string(c.figure) + " against the program's own file",
                         "BM_FileRead/" + std::string(c.key),
                         "BM_FileRead/" + std::string(c.baseline),
                         0.0,
                         {voq_bench::Target::none, 0.0}});
  }
  return voq_bench::addCheck("each own file is read, each too large refused", readAsExpected);
}

const bool registered = registerAll();

}  // namespace
