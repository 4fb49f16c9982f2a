#pragma once
// The preferences file of VOQ Configuration: "VOQ Configuration.settings" in
// the per-user preferences folder (base/locations.h), in the framework's XML
// properties format, written at once after every change; a file there that
// does not read as a whole is set aside (ui/preferences_file.h). It
// remembers the folder the file choosers open in.

#include "ui/preferences_file.h"

class VOQPreferences final : public ui::PreferencesFile {
 public:
  static constexpr const char* lastRootDirectoryKey = "lastRootDirectory";
  static constexpr StorageFormat storageFormat = storeAsXML;

  explicit VOQPreferences(const juce::String& applicationName);
  ~VOQPreferences() override;

  // The folder of the settings file last opened or saved; the home folder
  // when none was stored or the stored one no longer exists.
  juce::File getLastRootDirectory() const;
  void setLastRootDirectory(const juce::String& path);

 private:
  juce::PropertySet fallback;
};
