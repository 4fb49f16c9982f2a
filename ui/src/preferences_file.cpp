#include "ui/preferences_file.h"

#include <climits>
#include <cstring>

#include "base/locations.h"
#include "base/utf8.h"
#include "ui/text.h"

namespace ui {

juce::File preferencesFile(const juce::String& applicationName) {
  char folder[PATH_MAX];
  if (base_config_dir(folder, sizeof folder) != 0) return {};
  // A folder whose name is not UTF-8 cannot be named as a juce::File.
  const size_t length = strnlen(folder, sizeof folder);
  if (!base_utf8_valid(folder, length)) return {};
  return juce::File(textFromBytes(std::string_view(folder, length)))
      .getChildFile(applicationName + ".settings");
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
