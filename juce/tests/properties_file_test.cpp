// The framework's properties files, in which both programs keep their
// preferences: a file counts as read (isValidFile) only when all of it was,
// and then holds what was saved; of a file cut short, damaged anywhere or
// larger than its bound (its bytes, the data it decompresses to, the text its
// entity references stand for, the values read from it) no value is kept.
// Bytes read by the caller read as the file does. A save writes only what
// reads back within the bound, and otherwise leaves the file as it was.

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <string>
#include <vector>

#include "testsupport/scratch.h"

namespace {

using Format = juce::PropertiesFile::StorageFormat;

struct Saved {
  const char* label;
  Format format;
};

const std::vector<Saved>& formats() {
  static const std::vector<Saved> all = {{"xml", juce::PropertiesFile::storeAsXML},
                                         {"binary", juce::PropertiesFile::storeAsBinary},
                                         {"compressed", juce::PropertiesFile::storeAsCompressedBinary}};
  return all;
}

juce::PropertiesFile::Options options(Format format) {
  juce::PropertiesFile::Options options;
  options.storageFormat = format;
  options.millisecondsBeforeSaving = -1;
  return options;
}

juce::StringPairArray values() {
  juce::StringPairArray all;
  all.set("lastRootDirectory", juce::String::fromUTF8("~/Mesures du s\xC3\xA9jour"));
  all.set("lastSendPort", "8001");
  all.set("layout", "<a b=\"1\"/>");
  return all;
}

class FrameworkProperties : public ::testing::Test {
 protected:
  juce::File file() const { return juce::File(scratch.path("preferences.settings")); }

  // The bytes the framework saves of values() in the format.
  std::string saved(Format format) {
    file().deleteFile();
    {
      juce::PropertiesFile properties(file(), options(format));
      properties.getAllProperties().addArray(values());
      EXPECT_TRUE(properties.save());
    }
    return testsupport::readFile(file().getFullPathName().toStdString());
  }

  // Reads the bytes as a file, and as bytes the caller read: whether they
  // read as a whole (both alike), and what was kept.
  bool read(const std::string& bytes, juce::StringPairArray& kept,
            const juce::PropertiesFile::Options& with = options(juce::PropertiesFile::storeAsXML)) {
    EXPECT_TRUE(testsupport::writeFile(file().getFullPathName().toStdString(), bytes));
    juce::PropertiesFile properties(file(), with);
    juce::PropertiesFile fromBytes(file(), juce::MemoryBlock(bytes.data(), bytes.size()), with);
    EXPECT_EQ(fromBytes.isValidFile(), properties.isValidFile());
    EXPECT_EQ(fromBytes.isTooLarge(), properties.isTooLarge());
    EXPECT_EQ(fromBytes.getAllProperties(), properties.getAllProperties());
    kept = properties.getAllProperties();
    tooLarge = properties.isTooLarge();
    return properties.isValidFile();
  }
  bool tooLarge = false;

  testsupport::ScratchEnvironment scratch;
};

TEST_F(FrameworkProperties, AFileSavedInEachFormatReadsAsSaved) {
  for (const Saved& format : formats()) {
    SCOPED_TRACE(format.label);
    juce::StringPairArray kept;
    EXPECT_TRUE(read(saved(format.format), kept));
    EXPECT_EQ(kept, values());
  }
}

// Every length short of the whole, as a write that stopped leaves a file.
TEST_F(FrameworkProperties, NoFileCutShortIsRead) {
  for (const Saved& format : formats()) {
    const std::string whole = saved(format.format);
    // The XML file ends with a line break after its closing tag.
    const size_t used =
        format.format == juce::PropertiesFile::storeAsXML ? whole.rfind('>') + 1 : whole.size();
    for (size_t length = 1; length < used; ++length) {
      SCOPED_TRACE(std::string(format.label) + " cut to " + std::to_string(length) + " bytes");
      juce::StringPairArray kept;
      EXPECT_FALSE(read(whole.substr(0, length), kept));
      EXPECT_EQ(kept.size(), 0);
    }
  }
}

std::string replaced(std::string bytes, size_t at, char byte) {
  bytes[at] = byte;
  return bytes;
}

std::string flipped(const std::string& bytes, size_t at) {
  return replaced(bytes, at, static_cast<char>(bytes[at] ^ 0x5A));
}

TEST_F(FrameworkProperties, NoFileDamagedElsewhereIsRead) {
  const std::string xml = saved(juce::PropertiesFile::storeAsXML);
  const std::string binary = saved(juce::PropertiesFile::storeAsBinary);
  const std::string compressed = saved(juce::PropertiesFile::storeAsCompressedBinary);
  const std::string prop = binary.substr(0, 4);
  const struct {
    const char* label;
    std::string bytes;
  } damaged[] = {
      {"binary with a byte after its last value", binary + "x"},
      {"binary with a negative count", prop + std::string("\xFF\xFF\xFF\xFF", 4)},
      {"binary with an empty key", prop + std::string("\x01\x00\x00\x00\x00v\x00", 7)},
      {"binary with a key that is not UTF-8", prop + std::string("\x01\x00\x00\x00k\xC0\xAF\x00v\x00", 10)},
      {"binary with a value that is not UTF-8", prop + std::string("\x01\x00\x00\x00k\x00v\xFF\x00", 9)},
      {"compressed with its checksum damaged", flipped(compressed, compressed.size() - 1)},
      {"compressed with its data damaged", flipped(compressed, compressed.size() / 2)},
      {"compressed with a byte after its data", compressed + "x"},
      {"compressed with its data twice", compressed + compressed.substr(4)},
      {"XML with a byte that is not UTF-8", replaced(xml, xml.find("8001"), '\xFF')},
      {"XML with a zero byte", replaced(xml, xml.find("8001"), '\0')},
      {"XML of another root", "<?xml version=\"1.0\"?>\n<OTHER/>\n"},
      {"neither format", "lastSendPort = 8001\n"},
  };
  for (const auto& file : damaged) {
    SCOPED_TRACE(file.label);
    juce::StringPairArray kept;
    EXPECT_FALSE(read(file.bytes, kept));
    EXPECT_EQ(kept.size(), 0);
  }
}

// A value that is an element is kept as its text on one line: elements and
// text in any order, as the framework itself saves such a value.
TEST_F(FrameworkProperties, AValueThatIsAnElementReadsBackAsSaved) {
  const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // Once this file of 108 bytes crashed the reader.
  juce::StringPairArray kept;
  ASSERT_TRUE(
      read(header + "<PROPERTIES><VALUE name=\"k\"><a>x<b><c/></b></a></VALUE></PROPERTIES>\n", kept));
  EXPECT_EQ(kept["k"], "<a>x<b><c/></b></a>");

  const std::string wide(70, 'w');
  for (const char* value :
       {"<a>x<b><c/></b></a>", "<a><b/>x<c>y<d/></c>z</a>",
        "<a k=\"wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww\">x<b l=\"1\" "
        "m=\"2\"/></a>"}) {
    SCOPED_TRACE(value);
    file().deleteFile();
    {
      juce::PropertiesFile properties(file(), options(juce::PropertiesFile::storeAsXML));
      properties.setValue("layout", value);
      ASSERT_TRUE(properties.save());
    }
    ASSERT_TRUE(read(testsupport::readFile(file().getFullPathName().toStdString()), kept));
    EXPECT_EQ(kept["layout"], value);
  }
}

// A file, or the data its compression holds, one byte over the bound is
// not read, and says so; one at the bound is.
TEST_F(FrameworkProperties, AFileOrItsDataOverTheBoundIsNotRead) {
  auto bounded = options(juce::PropertiesFile::storeAsXML);
  bounded.maxDataSize = 1000;
  juce::StringPairArray kept;
  const std::string xmlStart = "<PROPERTIES><VALUE name=\"k\" val=\"", xmlEnd = "\"/></PROPERTIES>";
  const std::string xmlAtTheBound =
      xmlStart + std::string(1000 - xmlStart.size() - xmlEnd.size(), 'v') + xmlEnd;
  EXPECT_TRUE(read(xmlAtTheBound, kept, bounded));
  EXPECT_FALSE(tooLarge);
  EXPECT_EQ(kept.size(), 1);
  EXPECT_FALSE(read(xmlStart + "v" + xmlAtTheBound.substr(xmlStart.size()), kept, bounded));
  EXPECT_TRUE(tooLarge);
  EXPECT_EQ(kept.size(), 0);

  // Data that a compressed file of a few bytes holds: 4 of the count, 2 of
  // the key, the value and its end.
  for (const size_t valueLength : {size_t(993), size_t(994), size_t(1) << 19}) {
    SCOPED_TRACE(valueLength);
    file().deleteFile();
    {
      juce::PropertiesFile properties(file(), options(juce::PropertiesFile::storeAsCompressedBinary));
      properties.setValue("k", juce::String::repeatedString("v", static_cast<int>(valueLength)));
      ASSERT_TRUE(properties.save());
    }
    const std::string compressed = testsupport::readFile(file().getFullPathName().toStdString());
    ASSERT_LT(compressed.size(), 1000u);
    const bool atTheBound = valueLength + 7 == 1000;
    EXPECT_EQ(read(compressed, kept, bounded), atTheBound);
    EXPECT_EQ(tooLarge, !atTheBound);
    EXPECT_EQ(kept.size(), atTheBound ? 1 : 0);
  }
}

// An XML file within the bound whose entity references, or whose values,
// stand for more: an element's text is written out again as a value, each
// '<' of it as "&lt;".
TEST_F(FrameworkProperties, AFileStandingForMoreThanTheBoundIsNotRead) {
  auto bounded = options(juce::PropertiesFile::storeAsXML);
  bounded.maxDataSize = 1000;
  const auto references = [](int count) {
    std::string file = "<!DOCTYPE PROPERTIES [<!ENTITY e \"" + std::string(300, 'x') +
                       "\">]>\n<PROPERTIES><VALUE name=\"k\" val=\"";
    for (int i = 0; i < count; ++i) file += "&e;";
    return file + "\"/></PROPERTIES>";
  };
  juce::StringPairArray kept;
  EXPECT_TRUE(read(references(3), kept, bounded));
  EXPECT_EQ(kept["k"], juce::String::repeatedString("x", 900));

  const struct {
    const char* label;
    std::string bytes;
  } overTheBound[] = {
      {"entity references", references(4)},
      {"a value of an element",
       "<PROPERTIES><VALUE name=\"k\"><a><![CDATA[" + std::string(300, '<') + "]]></a></VALUE></PROPERTIES>"},
  };
  for (const auto& file : overTheBound) {
    SCOPED_TRACE(file.label);
    ASSERT_LT(file.bytes.size(), 1000u);
    EXPECT_FALSE(read(file.bytes, kept, bounded));
    EXPECT_TRUE(tooLarge);
    EXPECT_EQ(kept.size(), 0);
  }
}

// In each format a value that would take the file, or the data it
// decompresses to, over the bound is not saved, and the file stays as it
// was; within the bound again, the values are saved and read back.
TEST_F(FrameworkProperties, WhatWouldNotReadBackIsNotSaved) {
  for (const Saved& format : formats()) {
    SCOPED_TRACE(format.label);
    auto bounded = options(format.format);
    bounded.maxDataSize = 1000;
    const std::string before = saved(format.format);
    juce::PropertiesFile properties(file(), bounded);
    ASSERT_TRUE(properties.isValidFile());
    // 300 bytes that XML writes as 1200, 1000 bytes that compress to a few.
    properties.setValue("notes", format.format == juce::PropertiesFile::storeAsXML
                                     ? juce::String::repeatedString("<", 300)
                                     : juce::String::repeatedString("v", 1000));
    juce::MemoryBlock contents;
    EXPECT_FALSE(properties.createContentsToSave(contents));
    EXPECT_EQ(contents.getSize(), 0u);
    EXPECT_FALSE(properties.save());
    EXPECT_TRUE(testsupport::readFile(file().getFullPathName().toStdString()) == before);

    properties.setValue("notes", "within");
    EXPECT_TRUE(properties.save());
    juce::StringPairArray kept;
    EXPECT_TRUE(read(testsupport::readFile(file().getFullPathName().toStdString()), kept, bounded));
    EXPECT_EQ(kept["notes"], "within");
    EXPECT_EQ(kept.size(), values().size() + 1);
  }
}

TEST_F(FrameworkProperties, AnEmptyFileHoldsNoValues) {
  juce::StringPairArray kept;
  EXPECT_TRUE(read("", kept));
  EXPECT_EQ(kept.size(), 0);
}

}  // namespace
