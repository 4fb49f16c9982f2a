/*
 * Keeps the program's settings, with built-in defaults behind the file's values, and a
 * process-wide pointer to the installed instance. A lookup tries the stored values first and then
 * the default set, which the constructor attaches as the base class's fallback. The folder getters
 * share one resolver that checks the disk at each call, while the folder setters store their text
 * unchecked.
 */
#include "CALPreferences.h"

namespace {

// Borrowed pointer: installing neither copies nor deletes, so the owner must install null before
// it destroys the object.
CALPreferences* installedPreferences = nullptr;

std::unique_ptr<juce::PropertySet> makeDefaults() {
  auto d = std::make_unique<juce::PropertySet>(false);
  for (const char* folderKey :
       {CALPreferences::lastRootDirectoryKey, CALPreferences::lastDataFileDirectoryKey,
        CALPreferences::lastAudioFileDirectoryKey, CALPreferences::lastAuralizationFileDirectoryKey,
        CALPreferences::lastDemoDirectoryKey, CALPreferences::lastNORVDirectoryKey})
    d->setValue(folderKey, "~");
  d->setValue(CALPreferences::lastDataFileKey, "");
  for (const char* windowKey : {CALPreferences::lastWindowWidthKey, CALPreferences::lastWindowHeightKey,
                                CALPreferences::lastWindowXKey, CALPreferences::lastWindowYKey})
    d->setValue(windowKey, "-1");
  d->setValue(CALPreferences::lastIPAddressKey, CALPreferences::defaultOscHost);
  d->setValue(CALPreferences::lastSendPortKey, 8001);
  d->setValue(CALPreferences::lastReceivePortKey, 9001);
  d->setValue(CALPreferences::lastIPAddress2Key, CALPreferences::defaultOscHost);
  d->setValue(CALPreferences::lastSendPort2Key, 8002);
  d->setValue(CALPreferences::lastReceivePort2Key, 9002);
  return d;
}

}  // namespace

CALPreferences::CALPreferences(const juce::String& applicationName)
    : PreferencesFile(applicationName, storageFormat), defaults(makeDefaults()) {
  setFallbackPropertySet(defaults.get());  // under the set's lock
}

CALPreferences::~CALPreferences() {
  // The base class is destroyed after the members and holds only a plain pointer to the set, so
  // the set is detached before it is freed.
  setFallbackPropertySet(nullptr);
  defaults.reset();
}

juce::String CALPreferences::existingFolder(juce::StringRef key) const {
  const juce::String stored = getValue(key, "~");
  if (stored.isNotEmpty()) {
    // getChildFile returns an absolute path as it is, so one call serves both forms: "songs" with
    // the working folder /work gives /work/songs.
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(stored);
    if (folder.exists()) return folder.getFullPathName();
  }
  return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName();
}

juce::String CALPreferences::getLastDataFileDirectory() const {
  return existingFolder(lastDataFileDirectoryKey);
}
void CALPreferences::setLastDataFileDirectory(const juce::String& path) {
  setValue(lastDataFileDirectoryKey, path);
}

juce::String CALPreferences::getLastAudioFileDirectory() const {
  return existingFolder(lastAudioFileDirectoryKey);
}
void CALPreferences::setLastAudioFileDirectory(const juce::String& path) {
  setValue(lastAudioFileDirectoryKey, path);
}

juce::String CALPreferences::getLastDemoDirectory() const { return existingFolder(lastDemoDirectoryKey); }
void CALPreferences::setLastDemoDirectory(const juce::String& path) { setValue(lastDemoDirectoryKey, path); }

juce::String CALPreferences::getLastNORVDirectory() const { return existingFolder(lastNORVDirectoryKey); }
void CALPreferences::setLastNORVDirectory(const juce::String& path) { setValue(lastNORVDirectoryKey, path); }

CALPreferences* getPreferences() { return installedPreferences; }
void installPreferences(CALPreferences* preferences) { installedPreferences = preferences; }
