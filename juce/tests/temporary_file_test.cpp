// The framework's saves through a temporary file (TemporaryFile), with which
// its properties files, XML files and text files are written: a save to a
// symbolic link, as a dotfiles folder links a preferences file in, writes
// the file the link names and leaves the link.

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testsupport/linked_files.h"
#include "testsupport/scratch.h"

namespace {

struct Saver {
  const char* label;
  // Saves to the file; the bytes it wrote start with the returned ones.
  bool (*save)(const juce::File& file, std::string& writtenStart);
};

bool saveProperties(const juce::File& file, juce::PropertiesFile::StorageFormat format,
                    std::string& writtenStart) {
  juce::PropertiesFile::Options options;
  options.storageFormat = format;
  options.millisecondsBeforeSaving = -1;
  juce::PropertiesFile properties(file, options);
  properties.setValue("lastSendPort", 8001);
  writtenStart = format == juce::PropertiesFile::storeAsXML      ? "<?xml"
                 : format == juce::PropertiesFile::storeAsBinary ? "PROP"
                                                                 : "CPRP";
  return properties.save();
}

const std::vector<Saver>& savers() {
  static const std::vector<Saver> all = {
      {"properties as XML",
       [](const juce::File& file, std::string& start) {
         return saveProperties(file, juce::PropertiesFile::storeAsXML, start);
       }},
      {"properties as compressed binary",
       [](const juce::File& file, std::string& start) {
         return saveProperties(file, juce::PropertiesFile::storeAsCompressedBinary, start);
       }},
      {"text",
       [](const juce::File& file, std::string& start) {
         start = "new text";
         return file.replaceWithText("new text");
       }},
      {"an XML element",
       [](const juce::File& file, std::string& start) {
         start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
         return juce::XmlElement("A").writeTo(file);
       }},
  };
  return all;
}

TEST(SaveThroughTemporaryFile, ASaveToALinkWritesTheFileItNamesAndKeepsTheLink) {
  for (const Saver& saver : savers()) {
    SCOPED_TRACE(saver.label);
    for (const testsupport::LinkShape& shape : testsupport::linkShapes()) {
      SCOPED_TRACE(shape.label);
      testsupport::ScratchEnvironment env;
      const testsupport::LinkedFile linked =
          shape.make(env.path("files/config/x.settings"), env.path("files"), "old");
      ASSERT_FALSE(linked.path.empty());
      std::string written;
      ASSERT_TRUE(saver.save(juce::File(linked.path), written));
      testsupport::expectSavedThroughLink(linked, written, true);
    }
  }
}

// Links that lead round for ever name no file: the save fails and changes
// nothing.
TEST(SaveThroughTemporaryFile, ASaveToLinksWithoutEndWritesNothing) {
  testsupport::ScratchEnvironment env;
  const std::string a = env.path("a.settings"), b = env.path("b.settings");
  ASSERT_EQ(symlink("b.settings", a.c_str()), 0);
  ASSERT_EQ(symlink("a.settings", b.c_str()), 0);
  for (const Saver& saver : savers()) {
    SCOPED_TRACE(saver.label);
    std::string written;
    EXPECT_FALSE(saver.save(juce::File(a), written));
    EXPECT_EQ(testsupport::folderEntries(env.root()),
              (std::vector<std::string>{"a.settings", "b.settings", "home", "tmp"}));
  }
}

}  // namespace
