#pragma once
// Each program's start reading its preferences file, for the table of
// readers (file_readers_test.cpp) and the readers' benchmark
// (calibration/bench/file_readers_bench.cpp): the file read as
// ui::PreferencesFile reads it for the program's own class, whether it was
// read, and the warning the user is given.

#include <stdlib.h>

#include <string>

#include "program_reads.h"
#include "ui/preferences_file.h"

namespace program_reads {

// A program's preferences as its own class opens them (VOQPreferences,
// CALPreferences): its name and the format it writes.
struct ProgramPreferences {
  const char* applicationName;
  juce::PropertiesFile::StorageFormat format;
};

constexpr ProgramPreferences kConfigurationPreferences{"VOQ Configuration", juce::PropertiesFile::storeAsXML};
constexpr ProgramPreferences kCalibrationPreferences{"VOQ Calibration",
                                                     juce::PropertiesFile::storeAsCompressedBinary};

// The program's start reading the preferences file at path, which is
// "<folder>/Kestrova/<applicationName>.settings": the preferences folder
// under <folder> (XDG_CONFIG_HOME while it reads). Read when it held values
// and nothing was said; what is said is the warning.
inline Outcome startWithPreferences(const std::string& path, const ProgramPreferences& program) {
  const std::string folder = path.substr(0, path.rfind("/Kestrova/"));
  const char* before = getenv("XDG_CONFIG_HOME");
  const std::string saved = before ? before : "";
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  Outcome outcome;
  {
    ui::PreferencesFile preferences(program.applicationName, program.format);
    outcome = {preferences.warning().isEmpty() && preferences.getAllProperties().size() > 0,
               preferences.warning().toStdString()};
  }
  if (before)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  return outcome;
}

}  // namespace program_reads
