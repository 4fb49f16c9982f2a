#include "VOQPreferences.h"

#include "ui/preferences_file.h"

VOQPreferences::VOQPreferences(const juce::String& applicationName)
    : VOQPreferences(ui::preferencesFile(applicationName), applicationName) {}

VOQPreferences::VOQPreferences(const juce::File& file, const juce::String& applicationName)
    : PropertiesFile(file, ui::preferencesOptions(file, applicationName, storeAsXML)) {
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
