#pragma once
// The preferences file of VOQ Calibration: "VOQ Calibration.settings" in the
// per-user preferences folder (base/locations.h), in the framework's
// compressed binary format (any of its formats is read), rewritten at once
// after every change; a file there that does not read as a whole is set
// aside (ui/preferences_file.h). Keys are case-sensitive; a key the file does
// not hold answers from the defaults below, which are never written into the
// file.
//
// Users read and write the keys by name with getValue / getIntValue /
// setValue; the four folders have getters that fall back to the home
// folder.

#include "ui/preferences_file.h"

class CALPreferences final : public ui::PreferencesFile {
 public:
  static constexpr StorageFormat storageFormat = storeAsCompressedBinary;

  // Keys, in the file as they stand here.
  static constexpr const char* lastRootDirectoryKey = "lastRootDirectory";  // VOQ Configuration's
  static constexpr const char* lastDataFileDirectoryKey = "lastDataFileDirectory";
  static constexpr const char* lastDataFileKey = "lastDataFile";
  static constexpr const char* lastAudioFileDirectoryKey = "lastAudioFileDirectory";
  static constexpr const char* lastAuralizationFileDirectoryKey = "lastAuralizationFileDirectory";
  static constexpr const char* lastDemoDirectoryKey = "lastDEMOdirectory";
  static constexpr const char* lastNORVDirectoryKey = "lastNORVdirectory";
  static constexpr const char* lastWindowWidthKey = "lastWindowWidth";
  static constexpr const char* lastWindowHeightKey = "lastWindowHeight";
  static constexpr const char* lastWindowXKey = "lastWindowX";
  static constexpr const char* lastWindowYKey = "lastWindowY";
  // The two in-car OSC connections.
  static constexpr const char* lastIPAddressKey = "lastIPAddress";
  static constexpr const char* lastSendPortKey = "lastSendPort";
  static constexpr const char* lastReceivePortKey = "lastReceivePort";
  static constexpr const char* lastIPAddress2Key = "lastIPAddress2";
  static constexpr const char* lastSendPort2Key = "lastSendPort2";
  static constexpr const char* lastReceivePort2Key = "lastReceivePort2";
  // The chosen sound-card devices (no defaults).
  static constexpr const char* soundInputKey = "soundInputKey";
  static constexpr const char* soundOutputKey = "soundOutputKey";
  static constexpr const char* soundOutputHpKey = "soundOutputHpKey";

  // The default host of both in-car OSC connections, on a private network.
  static constexpr const char* defaultOscHost = "192.168.1.50";

  // Loads the file of this program from the preferences folder; without that
  // folder the preferences live in memory only.
  explicit CALPreferences(const juce::String& applicationName);
  ~CALPreferences() override;

  // The stored folder as an absolute path ("~" is the home folder, a relative
  // path is taken against the working folder); the home folder when it is
  // empty or does not exist. The stored text is never changed here.
  juce::String getLastDataFileDirectory() const;
  void setLastDataFileDirectory(const juce::String& path);
  juce::String getLastAudioFileDirectory() const;
  void setLastAudioFileDirectory(const juce::String& path);
  juce::String getLastDemoDirectory() const;
  void setLastDemoDirectory(const juce::String& path);
  juce::String getLastNORVDirectory() const;
  void setLastNORVDirectory(const juce::String& path);

 private:
  juce::String existingFolder(juce::StringRef key) const;

  std::unique_ptr<juce::PropertySet> defaults;
};

// The preferences of the running program: the application installs its own
// at start-up and removes them at shutdown; a test may install its own.
// Null while none is installed.
CALPreferences* getPreferences();
void installPreferences(CALPreferences* preferences);
