/*
 * Stores the last used folder as text and turns it back into a file object, with the home folder
 * as the answer when that fails.
 */
#include "VOQPreferences.h"

VOQPreferences::VOQPreferences(const juce::String& applicationName)
    : PreferencesFile(applicationName, storageFormat) {
  fallback.setValue(lastRootDirectoryKey, "~");
  setFallbackPropertySet(&fallback);
}

// The fallback set is a member and is destroyed before the base class that points to it, so the
// pointer is cleared first.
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
