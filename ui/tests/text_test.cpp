#include "ui/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "testsupport/bad_utf8.h"
#include "testsupport/scratch.h"
#include "ui/folder_files.h"

namespace {

juce::String utf8(const std::string& bytes) {
  return juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()));
}

// Each bad sequence, alone and followed by text longer than the framework's
// own conversion would size its buffer for, shows as its repair.
TEST(TextFromBytes, BytesThatAreNotUtf8ShowEachBadByteAsAQuestionMark) {
  const std::string tail(40, 'x');
  for (const testsupport::BadUtf8& row : testsupport::badUtf8Table()) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(ui::textFromBytes(row.bytes), utf8(row.repaired));
    EXPECT_EQ(ui::textFromBytes(row.bytes + tail), utf8(row.repaired + tail));
  }
  EXPECT_EQ(ui::textFromBytes("Caf\xC3\xA9 \xE2\x82\xAC"), utf8("Caf\xC3\xA9 \xE2\x82\xAC"));
}

// A name slot is read up to its first zero, and no further than its size
// when it has none.
TEST(TextFromBytes, AFieldEndsAtItsFirstZeroOrAtItsSize) {
  struct {
    char field[4];
    char after[4];
  } full = {{'a', 'b', 'c', 'd'}, {'e', 'f', 'g', '\0'}};
  EXPECT_EQ(ui::textFromField(full.field), "abcd");
  const char shorter[6] = {'a', 'b', '\0', 'c', 'd', 'e'};
  EXPECT_EQ(ui::textFromField(shorter), "ab");
  const char cutSequence[3] = {'x', '\xE2', '\x82'};
  EXPECT_EQ(ui::textFromField(cutSequence), "x??");
}

// A file whose name is not UTF-8 (a Latin-1 name from an older disk) is left
// out of a folder's listing; the others are listed as the framework lists
// them, the pattern matched without regard to case.
TEST(FolderFiles, ANameThatIsNotUtf8IsLeftOut) {
  testsupport::ScratchEnvironment scratch;
  const std::string folder = scratch.path("songs");
  std::filesystem::create_directories(folder + "/S04.wav");
  // "S\374" is S and Latin-1 u-umlaut (0xFC).
  for (const char* name : {"S01.wav", "s02.WAV", "S\37403.wav", "T05.wav"})
    ASSERT_TRUE(testsupport::writeFile(folder + "/" + name, "RIFF"));
  juce::StringArray names;
  for (const juce::File& file : ui::filesIn(juce::File(folder), "S*.wav")) names.add(file.getFileName());
  names.sort(true);
  EXPECT_EQ(names, juce::StringArray({"S01.wav", "s02.WAV"}));
}

}  // namespace
