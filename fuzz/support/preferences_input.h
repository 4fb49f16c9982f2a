#pragma once
// What the preferences targets share: the input as a program's preferences
// file in its preferences folder (XDG_CONFIG_HOME in the scratch folder),
// read by the program's own class as the program reads it at its start.
// The file reads ("read"): it stays as it was and nothing is set aside, and
// what was read, saved again by the framework as XML (a value that is an
// element stays one), reads back whole with the same keys. Or it is set
// aside: its bytes are kept under the new name, nothing of them is read,
// and the warning names both files. The framework's reader also takes the
// bytes as they are, DTD and all, within a bound of its own: what it reads
// holds no more than the bound, and what it would save of it reads back.

#include <juce_data_structures/juce_data_structures.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"

namespace fuzz {

// The bytes of the file, or nothing when there is none.
inline std::optional<std::string> fileBytes(const std::string& path) {
  juce::MemoryBlock block;
  if (!juce::File(path).existsAsFile() || !juce::File(path).loadFileAsData(block)) return std::nullopt;
  return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

// The values saved as XML by the framework, and read back.
inline void checkSavedAgainReads(const juce::StringPairArray& values) {
  const juce::File copy(scratchFolder() + "saved-again.settings");
  copy.deleteFile();
  juce::PropertiesFile::Options options;
  options.millisecondsBeforeSaving = -1;
  {
    juce::PropertiesFile saved(copy, options);
    saved.getAllProperties() = values;
    check(saved.save(), "what was read is saved again");
  }
  juce::PropertiesFile again(copy, options);
  check(again.isValidFile(), "what was saved again reads as a whole");
  const auto& keys = again.getAllProperties().getAllKeys();
  check(keys.size() == values.size(), "what was saved again holds as many values");
  for (const juce::String& key : values.getAllKeys())
    check(keys.contains(key), "what was saved again holds each key");
}

// The framework's properties file on the bytes, with a bound: its values
// (the text of entity references among them) stay within the bound, and
// saved again in each format they read back, or are not saved. The bound is
// smaller than the preferences' 4 MB, which takes the same steps in longer
// runs.
inline void checkFrameworkReadsWithinTheBound(const std::string& bytes) {
  juce::PropertiesFile::Options options;
  options.millisecondsBeforeSaving = -1;
  options.maxDataSize = 64 << 10;
  juce::PropertiesFile read(juce::File(), juce::MemoryBlock(bytes.data(), bytes.size()), options);
  if (!read.isValidFile()) return;
  const auto& values = read.getAllProperties();
  juce::int64 total = 0;
  for (int i = 0; i < values.size(); ++i)
    total += static_cast<juce::int64>(values.getAllKeys()[i].getNumBytesAsUTF8() +
                                      values.getAllValues()[i].getNumBytesAsUTF8());
  check(total <= options.maxDataSize, "what the framework reads holds no more than the bound");
  for (const auto format :
       {juce::PropertiesFile::storeAsXML, juce::PropertiesFile::storeAsCompressedBinary}) {
    options.storageFormat = format;
    juce::PropertiesFile again(juce::File(), juce::MemoryBlock(), options);
    again.getAllProperties() = values;
    juce::MemoryBlock contents;
    if (again.createContentsToSave(contents))
      check(juce::PropertiesFile(juce::File(), contents, options).isValidFile(),
            "what would be saved reads back");
  }
}

template <typename Preferences>
int readPreferences(const juce::String& applicationName, const uint8_t* data, size_t size) {
  static const bool configured = [] {
    setenv("XDG_CONFIG_HOME", (scratchFolder() + "config").c_str(), 1);
    return mkdir((scratchFolder() + "config").c_str(), 0700) == 0 &&
           mkdir((scratchFolder() + "config/Kestrova").c_str(), 0700) == 0;
  }();
  check(configured, "the preferences folder is made");

  const std::string name = "config/Kestrova/" + applicationName.toStdString() + ".settings";
  const std::string file = scratchFolder() + name, aside = file + ".damaged";
  std::remove(aside.c_str());
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  writeScratchFile(name, bytes);

  checkFrameworkReadsWithinTheBound(bytes);
  Preferences preferences(applicationName);
  const auto& read = preferences.getAllProperties();
  if (preferences.warning().isEmpty()) {
    check(fileBytes(file) == bytes, "a file that reads stays as it was");
    check(!fileBytes(aside), "nothing is set aside of a file that reads");
    for (int i = 0; i < read.size(); ++i) {
      const juce::String& key = read.getAllKeys()[i];
      const juce::String& value = read.getAllValues()[i];
      check(key.isNotEmpty(), "a key read is not empty");
      checkUtf8(std::string_view(key.toRawUTF8(), key.getNumBytesAsUTF8()), "a key read is UTF-8");
      checkUtf8(std::string_view(value.toRawUTF8(), value.getNumBytesAsUTF8()), "a value read is UTF-8");
    }
    checkSavedAgainReads(read);
    return taken("read");
  }

  check(fileBytes(aside) == bytes, "the file set aside holds the bytes");
  check(!juce::File(file).exists(), "nothing stays where the file was");
  check(read.size() == 0, "nothing of a file set aside is read");
  check(preferences.warning().contains(juce::String(file) + "\n") &&
            preferences.warning().contains(juce::String(aside) + "\n"),
        "the warning names both files");
  return refused();
}

}  // namespace fuzz
