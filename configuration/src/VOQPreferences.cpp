#include "VOQPreferences.h"

#include <climits>

#include "base/locations.h"

namespace {

juce::PropertiesFile::Options optionsFor(const juce::File& file, const juce::String& applicationName) {
  juce::PropertiesFile::Options options;
  options.applicationName = applicationName;
  options.filenameSuffix = "settings";
  options.folderName = "Kestrova";
  options.commonToAllUsers = false;
  options.ignoreCaseOfKeyNames = false;
  options.doNotSave = file == juce::File();
  options.millisecondsBeforeSaving = 0;
  options.storageFormat = juce::PropertiesFile::storeAsXML;
  return options;
}

// The file in the preferences folder; none when the folder cannot be made,
// and the preferences then live in memory only.
juce::File preferencesFile(const juce::String& applicationName) {
  char folder[PATH_MAX];
  if (base_config_dir(folder, sizeof folder) != 0) return {};
  return juce::File(juce::CharPointer_UTF8(folder)).getChildFile(applicationName + ".settings");
}

}  // namespace

VOQPreferences::VOQPreferences(const juce::String& applicationName)
    : VOQPreferences(preferencesFile(applicationName), applicationName) {}

VOQPreferences::VOQPreferences(const juce::File& file, const juce::String& applicationName)
    : PropertiesFile(file, optionsFor(file, applicationName)) {
  fallback.setValue(lastRootDirectoryKey, "~");
  setFallbackPropertySet(&fallback);
}

VOQPreferences::~VOQPreferences() { setFallbackPropertySet(nullptr); }

juce::File VOQPreferences::getLastRootDirectory() const {
  const auto stored = getValue(lastRootDirectoryKey, "~");
  const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
  // "~" and paths below it stand for the home folder.
  const auto path = stored.startsWith("~") ? home.getFullPathName() + stored.substring(1) : stored;
  if (path.isNotEmpty() && juce::File::isAbsolutePath(path)) {
    const juce::File folder(path);
    if (folder.exists()) return folder;
  }
  return home;
}

void VOQPreferences::setLastRootDirectory(const juce::String& path) { setValue(lastRootDirectoryKey, path); }
