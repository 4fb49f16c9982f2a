#pragma once
// The preferences file of VOQ Configuration: "VOQ Configuration.settings" in
// the per-user preferences folder (base/locations.h), in the framework's XML
// properties format, written at once after every change. It remembers the
// folder the file choosers open in.

#include <juce_data_structures/juce_data_structures.h>

class VOQPreferences final : public juce::PropertiesFile {
 public:
  static constexpr const char* lastRootDirectoryKey = "lastRootDirectory";

  explicit VOQPreferences(const juce::String& applicationName);
  ~VOQPreferences() override;

  // The folder of the settings file last opened or saved; the home folder
  // when none was stored or the stored one no longer exists.
  juce::File getLastRootDirectory() const;
  void setLastRootDirectory(const juce::String& path);

 private:
  VOQPreferences(const juce::File& file, const juce::String& applicationName);

  juce::PropertySet fallback;
};
