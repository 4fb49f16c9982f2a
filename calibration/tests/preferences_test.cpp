/*
 * Checks how CALPreferences layers defaults, stored values and folder lookups over a settings file
 * in a scratch home folder. Reads go through a CALPreferences object, while stored() opens the
 * same file separately to show what really reached the disk. The folder getters resolve the stored
 * text at the time of the call and fall back to the home folder, whereas getValue returns the text
 * as it was set. Several tests build a second object to prove that a value survived on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "CALPreferences.h"
#include "testsupport/scratch.h"

namespace {

constexpr const char* kProgram = "VOQ Calibration";

class Preferences : public ::testing::Test {
 protected:
  juce::String home() const { return scratch.path("home"); }
  juce::File file() const {
    return juce::File(scratch.path("home/.config/Kestrova/VOQ Calibration.settings"));
  }
  // The file as it lies on disk, without the defaults.
  juce::StringPairArray stored() const {
    // Saving is turned off so that looking at the file can't change it. The properties are copied
    // into the return value before the temporary file object goes.
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsCompressedBinary;
    options.doNotSave = true;
    return juce::PropertiesFile(file(), options).getAllProperties();
  }

  testsupport::ScratchEnvironment scratch;
};

// Accepts exactly four decimal parts from 0 to 255 in one of the private ranges. The split keeps
// empty parts, so two dots in a row are caught by the check for emptiness. After a leading 172,
// the second part may run from 16 to 31; 15 and 32 fail.
bool isPrivateIPv4(const juce::String& text) {
  juce::StringArray parts;
  parts.addTokens(text, ".", "");
  if (parts.size() != 4) return false;
  for (const auto& part : parts)
    if (!part.containsOnly("0123456789") || part.isEmpty() || part.getIntValue() > 255) return false;
  const int a = parts[0].getIntValue(), b = parts[1].getIntValue();
  return a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168);
}

TEST_F(Preferences, FreshUserReadsTheDefaultsAndNothingIsWritten) {
  CALPreferences preferences(kProgram);
  EXPECT_EQ(preferences.getLastDataFileDirectory(), home());
  EXPECT_EQ(preferences.getLastDemoDirectory(), home());
  EXPECT_EQ(preferences.getLastNORVDirectory(), home());
  // The fallback passed is 0, so a -1 can only come from the built-in defaults.
  for (const char* key : {"lastWindowWidth", "lastWindowHeight", "lastWindowX", "lastWindowY"})
    EXPECT_EQ(preferences.getIntValue(key, 0), -1) << key;
  EXPECT_EQ(preferences.getIntValue("lastSendPort"), 8001);
  EXPECT_EQ(preferences.getIntValue("lastReceivePort"), 9001);
  EXPECT_EQ(preferences.getIntValue("lastSendPort2"), 8002);
  EXPECT_EQ(preferences.getIntValue("lastReceivePort2"), 9002);
  const juce::String host = preferences.getValue("lastIPAddress");
  EXPECT_TRUE(isPrivateIPv4(host)) << host;
  EXPECT_EQ(preferences.getValue("lastIPAddress2"), host);
  // This key has no built-in default, so the caller's fallback comes back.
  EXPECT_EQ(preferences.getValue("soundInputKey", "none"), "none");
  EXPECT_FALSE(file().exists());

  // One set writes that key alone, at once.
  preferences.setValue("lastSendPort", 7000);
  // The preferences object is still alive here, so the value was not left to be saved by its
  // destructor. A size of 1 shows that the defaults stay out of the file.
  const juce::StringPairArray onDisk = stored();
  EXPECT_EQ(onDisk.size(), 1);
  EXPECT_EQ(onDisk["lastSendPort"], "7000");
}

TEST_F(Preferences, FolderGetterFallsBackToHomeAndKeepsTheStoredText) {
  const std::string folder = scratch.path("home/measurements");
  std::filesystem::create_directories(folder);
  CALPreferences preferences(kProgram);
  preferences.setLastDataFileDirectory(folder + "/");
  EXPECT_EQ(preferences.getLastDataFileDirectory(), juce::String(folder));  // trailing "/" dropped

  // The folder goes after it was stored, so the getter has to check for it on each call. The
  // stored text keeps even its trailing slash, both in this object and in one read afresh from
  // disk.
  std::filesystem::remove_all(folder);
  EXPECT_EQ(preferences.getLastDataFileDirectory(), home());
  EXPECT_EQ(preferences.getValue("lastDataFileDirectory"), juce::String(folder + "/"));
  EXPECT_EQ(CALPreferences(kProgram).getValue("lastDataFileDirectory"), juce::String(folder + "/"));
}

TEST_F(Preferences, TildeAndRelativeFolders) {
  std::filesystem::create_directories(scratch.path("home/Documents"));
  CALPreferences preferences(kProgram);
  preferences.setLastDemoDirectory("~/Documents");
  EXPECT_EQ(preferences.getLastDemoDirectory(), juce::String(scratch.path("home/Documents")));

  // The working folder belongs to the whole process. The getter is called before it is put back,
  // because the relative name is resolved against it.
  const auto working = std::filesystem::current_path();
  std::filesystem::current_path(scratch.path("home"));
  preferences.setLastNORVDirectory("Documents");
  EXPECT_EQ(preferences.getLastNORVDirectory(), juce::String(scratch.path("home/Documents")));
  std::filesystem::current_path(working);

  preferences.setLastNORVDirectory("");
  EXPECT_EQ(preferences.getLastNORVDirectory(), home());
}

TEST_F(Preferences, KeysDifferingInCaseAreDifferentKeys) {
  CALPreferences preferences(kProgram);
  preferences.setValue("LastSendPort", 1234);
  EXPECT_EQ(preferences.getIntValue("lastSendPort"), 8001);
  EXPECT_EQ(preferences.getIntValue("LastSendPort"), 1234);
}

TEST_F(Preferences, ReadsAFileInTheFrameworksOtherFormat) {
  // A fresh home has no settings folder yet, so it is made before the file is written.
  file().getParentDirectory().createDirectory();
  juce::PropertiesFile::Options xml;
  xml.storageFormat = juce::PropertiesFile::storeAsXML;
  juce::PropertiesFile(file(), xml).setValue("lastReceivePort2", 9100);  // saved when it goes

  // The new object finds XML although the program's own format is compressed binary, and must
  // still read the value.
  EXPECT_EQ(CALPreferences(kProgram).getIntValue("lastReceivePort2"), 9100);
}

}  // namespace
