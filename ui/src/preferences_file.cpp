#include "ui/preferences_file.h"

#include <climits>

#include "base/locations.h"

namespace ui {

juce::File preferencesFile(const juce::String& applicationName) {
  char folder[PATH_MAX];
  if (base_config_dir(folder, sizeof folder) != 0) return {};
  return juce::File(juce::CharPointer_UTF8(folder)).getChildFile(applicationName + ".settings");
}

juce::PropertiesFile::Options preferencesOptions(const juce::File& file, const juce::String& applicationName,
                                                 juce::PropertiesFile::StorageFormat format) {
  juce::PropertiesFile::Options options;
  options.applicationName = applicationName;
  options.filenameSuffix = "settings";
  options.folderName = "Kestrova";
  options.commonToAllUsers = false;
  options.ignoreCaseOfKeyNames = false;
  options.doNotSave = file == juce::File();
  options.millisecondsBeforeSaving = 0;
  options.storageFormat = format;
  return options;
}

}  // namespace ui
