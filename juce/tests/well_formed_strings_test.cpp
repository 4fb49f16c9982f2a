// Every way the framework turns bytes into text, fed the byte sequences that
// are not UTF-8: the text holds well-formed UTF-8 only, each bad byte as '?',
// and is never longer than the bytes. Code points that are not Unicode
// scalar values (from UTF-16, references and escapes) become U+FFFD. The
// bytes sit in heap blocks of their exact size, so under AddressSanitizer a
// read or write past them fails.

#include <gtest/gtest.h>
#include <iconv.h>
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "testsupport/bad_utf8.h"
#include "testsupport/scratch.h"

namespace {

// The bytes and their terminator (or none) in a block of their exact size.
class HeapBytes {
 public:
  enum Ending { kTerminated, kUnterminated };
  explicit HeapBytes(const std::string& bytes, Ending ending = kTerminated)
      : size_(bytes.size()), data_(new char[bytes.size() + (ending == kTerminated ? 1 : 0)]) {
    bytes.copy(data_.get(), bytes.size());
    if (ending == kTerminated) data_[bytes.size()] = '\0';
  }
  const char* get() const { return data_.get(); }
  const char* end() const { return data_.get() + size_; }
  size_t size() const { return size_; }

 private:
  size_t size_;
  std::unique_ptr<char[]> data_;
};

std::string bytesOf(const juce::String& text) {
  return std::string(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool wellFormed(const juce::String& text) {
  const std::string bytes = bytesOf(text);
  return base_utf8_valid(bytes.data(), bytes.size()) != 0;
}

// What a text made of the row's bytes holds: the repair, then a tail longer
// than the slack of the framework's allocations.
struct Input {
  const char* label;
  std::string bytes;
  std::string expected;
};

std::vector<Input> inputs() {
  const std::string tail = " followed by more than twenty bytes";
  std::vector<Input> all;
  for (const auto& row : testsupport::badUtf8Table()) {
    all.push_back({row.label, row.bytes, row.repaired});
    all.push_back({row.label, row.bytes + tail, row.repaired + tail});
  }
  // Well-formed text of one to four bytes a character passes unchanged.
  const std::string good = "Canap\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E \xED\x9F\xBF \xF4\x8F\xBF\xBF";
  all.push_back({"wellFormed", good, good});
  return all;
}

struct Conversion {
  const char* label;
  std::function<juce::String(const HeapBytes&)> convert;
};

const std::vector<Conversion>& conversions() {
  using juce::String;
  static const std::vector<Conversion> table = {
      {"String(CharPointer_UTF8)",
       [](const HeapBytes& b) { return String(juce::CharPointer_UTF8(b.get())); }},
      {"String(String::CharPointerType)",
       [](const HeapBytes& b) { return String(String::CharPointerType(b.get())); }},
      {"String(CharPointer_UTF8, maxChars)",
       [](const HeapBytes& b) { return String(juce::CharPointer_UTF8(b.get()), 1000); }},
      {"String(CharPointer_UTF8, end)",
       [](const HeapBytes& b) {
         return String(juce::CharPointer_UTF8(b.get()), juce::CharPointer_UTF8(b.get() + b.size()));
       }},
      {"fromUTF8(p)", [](const HeapBytes& b) { return String::fromUTF8(b.get()); }},
      {"fromUTF8(p, -1)", [](const HeapBytes& b) { return String::fromUTF8(b.get(), -1); }},
      {"fromUTF8(p, size)",
       [](const HeapBytes& b) { return String::fromUTF8(b.get(), static_cast<int>(b.size())); }},
      {"String(std::string)", [](const HeapBytes& b) { return String(std::string(b.get(), b.size())); }},
      {"String(StringRef)", [](const HeapBytes& b) { return String(juce::StringRef(b.get())); }},
      {"Identifier", [](const HeapBytes& b) { return juce::Identifier(b.get()).toString(); }},
      {"StringPool",
       [](const HeapBytes& b) { return juce::StringPool::getGlobalPool().getPooledString(b.get()); }},
      {"append const char*",
       [](const HeapBytes& b) {
         String text;
         text += b.get();
         return text;
       }},
      {"append StringRef",
       [](const HeapBytes& b) {
         String text;
         text += juce::StringRef(b.get());
         return text;
       }},
      {"stream const char*",
       [](const HeapBytes& b) {
         String text;
         text << b.get();
         return text;
       }},
      {"stream std::string",
       [](const HeapBytes& b) {
         String text;
         text << std::string(b.get(), b.size());
         return text;
       }},
      {"MemoryBlock::toString",
       [](const HeapBytes& b) { return juce::MemoryBlock(b.get(), b.size()).toString(); }},
      {"InputStream::readString",
       [](const HeapBytes& b) { return juce::MemoryInputStream(b.get(), b.size() + 1, false).readString(); }},
      {"InputStream::readNextLine",
       [](const HeapBytes& b) { return juce::MemoryInputStream(b.get(), b.size(), false).readNextLine(); }},
  };
  return table;
}

void PrintTo(const Conversion& conversion, std::ostream* os) { *os << conversion.label; }

class FrameworkConversions : public ::testing::TestWithParam<Conversion> {};

TEST_P(FrameworkConversions, LeaveWellFormedTextNoLongerThanItsBytes) {
  for (const Input& input : inputs()) {
    SCOPED_TRACE(std::string(input.label) + " (" + std::to_string(input.bytes.size()) + " bytes)");
    const HeapBytes bytes(input.bytes);
    const juce::String text = GetParam().convert(bytes);
    EXPECT_TRUE(wellFormed(text));
    EXPECT_LE(text.getNumBytesAsUTF8(), input.bytes.size());
    EXPECT_EQ(bytesOf(text), input.expected);
    // Walking and cutting the text stays inside it.
    EXPECT_EQ(text.substring(1).length(), text.length() - 1);
    EXPECT_EQ(text.dropLastCharacters(1) + juce::String::charToString(text.getLastCharacter()), text);
  }
}

INSTANTIATE_TEST_SUITE_P(EachConversion, FrameworkConversions, ::testing::ValuesIn(conversions()),
                         [](const ::testing::TestParamInfo<Conversion>& info) {
                           std::string name;
                           for (const char c : std::string(info.param.label))
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

// Bytes the framework only walks (a StringRef of a name from outside) are
// never read past their terminator, even when a lead byte claims more.
TEST(FrameworkWalks, StopAtTheTerminatorOfBytesThatAreNotUtf8) {
  for (const Input& input : inputs()) {
    SCOPED_TRACE(input.label);
    const HeapBytes bytes(input.bytes);
    size_t steps = 0;
    for (juce::CharPointer_UTF8 p(bytes.get()); !p.isEmpty(); ++p) ++steps;
    EXPECT_LE(steps, input.bytes.size());
    const juce::StringRef ref(bytes.get());
    EXPECT_LE(static_cast<size_t>(ref.length()), input.bytes.size());
    EXPECT_FALSE(juce::String("x") == ref);
    // A stream takes the bytes as they are.
    juce::MemoryOutputStream stream;
    stream << ref;
    EXPECT_EQ(stream.getDataSize(), input.bytes.size());
  }
}

// A name from outside in a folder's listing, the home, temporary and working
// folders, an environment variable and an absolute path given to
// getChildFile: each reaches the program as its repair. The names are made
// by the row and at least twenty bytes after it.
class FrameworkNames : public ::testing::Test {
 protected:
  static std::string nameFor(const testsupport::BadUtf8& row, const char* what) {
    return "Messungen " + row.bytes + " " + what + " Wohnzimmer links";
  }
  static std::string repairedNameFor(const testsupport::BadUtf8& row, const char* what) {
    return "Messungen " + row.repaired + " " + what + " Wohnzimmer links";
  }

  testsupport::ScratchEnvironment scratch;
};

TEST_F(FrameworkNames, AFolderIsListedWithEachNameRepaired) {
  const std::string folder = scratch.path("listed");
  std::set<std::string> expected;
  for (const auto& row : testsupport::badUtf8Table()) {
    std::filesystem::create_directories(folder + "/" + nameFor(row, "folder"));
    ASSERT_TRUE(testsupport::writeFile(folder + "/" + nameFor(row, "file") + ".voqc", "x"));
    expected.insert(repairedNameFor(row, "folder"));
    expected.insert(repairedNameFor(row, "file") + ".voqc");
  }
  const auto names = [](const juce::Array<juce::File>& files) {
    std::set<std::string> found;
    for (const auto& file : files) {
      EXPECT_TRUE(wellFormed(file.getFullPathName()));
      found.insert(bytesOf(file.getFileName()));
    }
    return found;
  };

  juce::Array<juce::File> iterated;
  for (const auto& entry :
       juce::RangedDirectoryIterator(juce::File(folder), false, "*", juce::File::findFilesAndDirectories)) {
    iterated.add(entry.getFile());
    // Its kind is read by the bytes of its name on the disk.
    EXPECT_EQ(entry.isDirectory(), !entry.getFile().getFileName().endsWith(".voqc"));
  }
  EXPECT_EQ(names(iterated), expected);
  EXPECT_EQ(names(juce::File(folder).findChildFiles(juce::File::findFilesAndDirectories, false)), expected);

  // The listing a file chooser shows, made on a thread of its own.
  const juce::ScopedJuceInitialiser_GUI framework;
  juce::TimeSliceThread thread("listing");
  thread.startThread();
  juce::DirectoryContentsList list(nullptr, thread);
  list.setDirectory(juce::File(folder), true, true);
  for (int waited = 0; list.isStillLoading() && waited < 10000; waited += 10) juce::Thread::sleep(10);
  ASSERT_FALSE(list.isStillLoading());
  juce::Array<juce::File> listed;
  for (int i = 0; i < list.getNumFiles(); ++i) listed.add(list.getFile(i));
  EXPECT_EQ(names(listed), expected);
  list.clear();
  thread.stopThread(1000);
}

TEST_F(FrameworkNames, HomeTemporaryAndWorkingFoldersReachTheProgramRepaired) {
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  for (const auto& row : testsupport::badUtf8Table()) {
    SCOPED_TRACE(row.label);
    const std::string folder = scratch.path(nameFor(row, "folder"));
    const std::string repaired = scratch.path(repairedNameFor(row, "folder"));
    std::filesystem::create_directories(folder);
    const auto expectRepaired = [&repaired](const juce::File& file, const std::string& child = {}) {
      EXPECT_TRUE(wellFormed(file.getFullPathName()));
      EXPECT_EQ(bytesOf(file.getFullPathName()), repaired + child);
    };

    setenv("HOME", folder.c_str(), 1);
    expectRepaired(juce::File::getSpecialLocation(juce::File::userHomeDirectory));
    setenv("TMPDIR", folder.c_str(), 1);
    expectRepaired(juce::File::getSpecialLocation(juce::File::tempDirectory));
    setenv("VOQ_TEST_NAME", folder.c_str(), 1);
    EXPECT_EQ(bytesOf(juce::SystemStats::getEnvironmentVariable("VOQ_TEST_NAME", {})), repaired);
    expectRepaired(juce::File("/tmp").getChildFile(getenv("VOQ_TEST_NAME")));
    unsetenv("VOQ_TEST_NAME");

    ASSERT_EQ(chdir(folder.c_str()), 0);
    expectRepaired(juce::File::getCurrentWorkingDirectory());
    expectRepaired(juce::File::getCurrentWorkingDirectory().getChildFile("inner.voqc"), "/inner.voqc");
    ASSERT_EQ(chdir(saved), 0);
  }
}

// A range that ends where its block ends, with no terminator after it, an
// empty one too: the pool behind Identifier reads only inside it.
TEST(FrameworkRanges, StayInsideABlockWithoutATerminator) {
  auto& pool = juce::StringPool::getGlobalPool();
  for (const Input& input : inputs()) {
    SCOPED_TRACE(input.label);
    const HeapBytes bytes(input.bytes, HeapBytes::kUnterminated);
    const juce::String::CharPointerType start(bytes.get()), end(bytes.end());
    EXPECT_EQ(bytesOf(pool.getPooledString(start, end)), input.expected);
    EXPECT_EQ(bytesOf(juce::Identifier(start, end).toString()), input.expected);
    EXPECT_TRUE(pool.getPooledString(end, end).isEmpty());
    EXPECT_TRUE(pool.getPooledString(start, start).isEmpty());
  }
}

// Relative names given as bytes (an environment variable, a name from
// outside) are taken as their repair: an overlong '.' or '/' never walks up.
TEST(FrameworkPaths, AChildNameGivenAsBytesIsItsRepair) {
  struct Row {
    const char* label;
    std::string name;
    std::string path;
  };
  const juce::File base("/srv/voq/messungen");
  const std::vector<Row> rows = {
      {"overlongParent", std::string("\xC0\xAE\xC0\xAE\xC0\xAF") + "etc", "/srv/voq/messungen/??????etc"},
      {"overlongCurrent", "\xC0\xAE\xC0\xAFx", "/srv/voq/messungen/????x"},
      {"threeByteOverlongParent", "\xE0\x80\xAE\xE0\x80\xAE/srv", "/srv/voq/messungen/?????\?/srv"},
      {"overlongRoot", "\xC0\xAFsrv", "/srv/voq/messungen/??srv"},
      {"overlongHome", "\xC1\xBE/x", "/srv/voq/messungen/?\?/x"},
      {"parent", "../srv", "/srv/voq/srv"},
      {"absolute", "/etc/x", "/etc/x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const HeapBytes bytes(row.name);
    EXPECT_EQ(bytesOf(base.getChildFile(bytes.get()).getFullPathName()), row.path);
    EXPECT_EQ(bytesOf(base.getChildFile("x").getSiblingFile(bytes.get()).getFullPathName()), row.path);
  }
}

// The UTF-8 that glibc's iconv makes of a code point, or U+FFFD for one it
// refuses (a surrogate, anything above U+10FFFF).
class IconvUtf8 {
 public:
  IconvUtf8() : converter_(iconv_open("UTF-8", "UTF-32LE")) {}
  ~IconvUtf8() { iconv_close(converter_); }
  IconvUtf8(const IconvUtf8&) = delete;
  IconvUtf8& operator=(const IconvUtf8&) = delete;

  std::string operator()(uint32_t codePoint) {
    char in[4];
    for (int i = 0; i < 4; ++i) in[i] = static_cast<char>((codePoint >> (8 * i)) & 0xff);
    char out[8];
    char* inPointer = in;
    char* outPointer = out;
    size_t inLeft = sizeof in, outLeft = sizeof out;
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter_, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1))
      return "\xEF\xBF\xBD";
    return std::string(out, sizeof out - outLeft);
  }

 private:
  iconv_t converter_;
};

// Code points near each boundary of UTF-8's forms and of the surrogates, a
// spread over the rest, and values no code point has.
std::vector<uint32_t> codePointsToWrite() {
  std::vector<uint32_t> all;
  for (uint32_t c = 1; c < 0x110000; c += 97) all.push_back(c);
  for (uint32_t c = 0xd700; c < 0xe100; ++c) all.push_back(c);
  for (uint32_t c = 0x10ff00; c < 0x110100; ++c) all.push_back(c);
  for (uint32_t c : {0x7fu, 0x80u, 0x7ffu, 0x800u, 0xfffeu, 0xffffu, 0x10000u, 0x1fffffu, 0x200000u,
                     0x3ffffffu, 0x4000000u, 0x7fffffffu, 0x80000000u, 0xffffffffu})
    all.push_back(c);
  return all;
}

TEST(FrameworkCodePoints, AreWrittenAsThemselvesOrAsTheReplacementCharacter) {
  using juce::juce_wchar;
  const std::vector<std::pair<const char*, std::function<std::string(juce_wchar)>>> writers = {
      {"charToString", [](juce_wchar c) { return bytesOf(juce::String::charToString(c)); }},
      {"append",
       [](juce_wchar c) {
         juce::String text("x");
         text += c;
         return bytesOf(text).substr(1);
       }},
      {"String(CharPointer_UTF32)",
       [](juce_wchar c) {
         const juce_wchar text[] = {c, 'y', 0};
         const std::string bytes = bytesOf(juce::String(juce::CharPointer_UTF32(text)));
         EXPECT_EQ(bytes.back(), 'y');
         return bytes.substr(0, bytes.size() - 1);
       }},
      {"MemoryOutputStream::appendUTF8Char",
       [](juce_wchar c) {
         juce::MemoryOutputStream stream;
         stream.appendUTF8Char(c);
         return std::string(static_cast<const char*>(stream.getData()), stream.getDataSize());
       }},
  };
  IconvUtf8 utf8;
  int wrong = 0;
  for (const uint32_t c : codePointsToWrite()) {
    const std::string expected = utf8(c);
    // What a writer reserves for the character is what it writes.
    if (juce::CharPointer_UTF8::getBytesRequiredFor(static_cast<juce_wchar>(c)) != expected.size() &&
        ++wrong <= 5)
      ADD_FAILURE() << "getBytesRequiredFor U+" << std::hex << c;
    for (const auto& [label, write] : writers)
      if (write(static_cast<juce_wchar>(c)) != expected && ++wrong <= 5)
        ADD_FAILURE() << label << " U+" << std::hex << c;
  }
  EXPECT_EQ(wrong, 0);
}

// UTF-16 units and the UTF-8 they stand for: a pair is one character, a lone
// surrogate U+FFFD.
struct Utf16Row {
  const char* label;
  std::vector<uint16_t> units;
  std::string expected;
};

std::vector<Utf16Row> utf16Rows() {
  const std::vector<Utf16Row> rows = {
      {"pair", {0xd83d, 0xde00}, "\xF0\x9F\x98\x80"},
      {"firstPair", {0xd800, 0xdc00}, "\xF0\x90\x80\x80"},
      {"lastPair", {0xdbff, 0xdfff}, "\xF4\x8F\xBF\xBF"},
      {"loneHighAtTheEnd", {'a', 0xd83d}, "a\xEF\xBF\xBD"},
      {"loneHighBeforeALetter", {0xd83d, 'z'}, "\xEF\xBF\xBDz"},
      {"highBeforePrivateUse", {0xd83d, 0xe000}, "\xEF\xBF\xBD\xEE\x80\x80"},
      {"twoLows", {0xde00, 0xde00}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"lowThenHigh", {0xde00, 0xd83d}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"twoHighsThenALow", {0xd83d, 0xd83d, 0xde00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"aroundTheSurrogates", {0xd7ff, 0xe000, 0xfffd}, "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD"},
  };
  const std::string tail = " followed by more than twenty units";
  std::vector<Utf16Row> all;
  for (const Utf16Row& row : rows) {
    all.push_back(row);
    Utf16Row longer = row;
    longer.units.insert(longer.units.end(), tail.begin(), tail.end());
    longer.expected += tail;
    all.push_back(longer);
  }
  return all;
}

// The units after a byte-order mark, in either byte order.
std::string utf16Bytes(const std::vector<uint16_t>& units, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const uint16_t unit : units) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xff);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

TEST(FrameworkUtf16, PairsAreJoinedAndLoneSurrogatesReplaced) {
  using Unit = juce::CharPointer_UTF16::CharType;
  const std::vector<std::pair<const char*, std::function<juce::String(const Utf16Row&)>>> readers = {
      {"createStringFromData little-endian",
       [](const Utf16Row& row) {
         const HeapBytes bytes(utf16Bytes(row.units, false), HeapBytes::kUnterminated);
         return juce::String::createStringFromData(bytes.get(), static_cast<int>(bytes.size()));
       }},
      {"createStringFromData big-endian",
       [](const Utf16Row& row) {
         const HeapBytes bytes(utf16Bytes(row.units, true), HeapBytes::kUnterminated);
         return juce::String::createStringFromData(bytes.get(), static_cast<int>(bytes.size()));
       }},
      {"readEntireStreamAsString",
       [](const Utf16Row& row) {
         const HeapBytes bytes(utf16Bytes(row.units, false), HeapBytes::kUnterminated);
         return juce::MemoryInputStream(bytes.get(), bytes.size(), false).readEntireStreamAsString();
       }},
      {"String(CharPointer_UTF16)",
       [](const Utf16Row& row) {
         const std::unique_ptr<Unit[]> units(new Unit[row.units.size() + 1]);
         std::copy(row.units.begin(), row.units.end(), units.get());
         units[row.units.size()] = 0;
         return juce::String(juce::CharPointer_UTF16(units.get()));
       }},
      {"String(CharPointer_UTF16, end)",
       [](const Utf16Row& row) {
         const std::unique_ptr<Unit[]> units(new Unit[row.units.size()]);
         std::copy(row.units.begin(), row.units.end(), units.get());
         return juce::String(juce::CharPointer_UTF16(units.get()),
                             juce::CharPointer_UTF16(units.get() + row.units.size()));
       }},
  };
  for (const auto& [label, read] : readers) {
    for (const Utf16Row& row : utf16Rows()) {
      SCOPED_TRACE(std::string(label) + ", " + row.label + " (" + std::to_string(row.units.size()) +
                   " units)");
      const juce::String text = read(row);
      EXPECT_TRUE(wellFormed(text));
      EXPECT_EQ(bytesOf(text), row.expected);
    }
  }
}

// Numeric references in attribute values and text, in a document given as
// text and in one read from a file.
TEST(FrameworkXml, ReferencesToNoCharacterReadAsTheReplacementCharacter) {
  struct Row {
    const char* reference;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"&#xD800;", "\xEF\xBF\xBD"},
      {"&#xDFFF;", "\xEF\xBF\xBD"},
      {"&#55296;", "\xEF\xBF\xBD"},
      {"&#x110000;", "\xEF\xBF\xBD"},
      {"&#1114112;", "\xEF\xBF\xBD"},
      {"&#xFFFFFFFF;", "\xEF\xBF\xBD"},
      {"&#xD7FF;", "\xED\x9F\xBF"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
      {"&#4294967361;", "\xEF\xBF\xBD"},
      {"&#1a;",
       "\x01"
       "a;"},  // a letter is no digit: the reference ends before it
  };
  testsupport::ScratchEnvironment scratch;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reference);
    const std::string document = std::string("<r v=\"") + row.reference + "\">" + row.reference + "</r>";
    const std::string file = scratch.path("references.xml");
    ASSERT_TRUE(testsupport::writeFile(file, document));
    for (const auto& xml : {juce::parseXML(juce::String(document)), juce::parseXML(juce::File(file))}) {
      ASSERT_NE(xml, nullptr);
      EXPECT_EQ(bytesOf(xml->getStringAttribute("v")), row.expected);
      EXPECT_EQ(bytesOf(xml->getAllSubText()), row.expected);
    }
  }
}

// A file is read as the repair of its bytes: an overlong quote or '<' is two
// bad bytes, not markup, and a value so damaged loses no other value. A
// properties file, whose values would be saved so repaired, refuses such a
// file as a whole instead.
TEST(FrameworkXml, AFileIsReadAsItsRepairedText) {
  testsupport::ScratchEnvironment scratch;
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n";
  const std::string others = "  <VALUE name=\"Anzahl\" val=\"4\"/>\n</PROPERTIES>\n";
  for (const auto& row : testsupport::badUtf8Table()) {
    SCOPED_TRACE(row.label);
    const std::string file = scratch.path("voq.settings");
    ASSERT_TRUE(testsupport::writeFile(
        file, head + "  <VALUE name=\"Ordner\" val=\"" + row.bytes + " \xC0\xA2 \xC0\xBC\"/>\n" + others));
    const auto document = juce::parseXMLIfTagMatches(juce::File(file), "PROPERTIES");
    ASSERT_NE(document, nullptr);
    const auto* folder = document->getChildByAttribute("name", "Ordner");
    const auto* count = document->getChildByAttribute("name", "Anzahl");
    ASSERT_TRUE(folder != nullptr && count != nullptr);
    EXPECT_EQ(bytesOf(folder->getStringAttribute("val")), row.repaired + " ?? ??");
    EXPECT_EQ(count->getIntAttribute("val"), 4);
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    EXPECT_FALSE(juce::PropertiesFile(juce::File(file), options).isValidFile());

    ASSERT_TRUE(testsupport::writeFile(file, "<r>" + row.bytes + " \xC0\xBC/r\xC0\xBE \xC0\xAE\xC0\xAE</r>"));
    const auto xml = juce::parseXML(juce::File(file));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(bytesOf(xml->getAllSubText()), row.repaired + " ?\?/r?? ????");
  }
}

// An XML file in UTF-16, longer than the part read for its outer element, is
// read whole when its outer element is asked for, its pairs of surrogates as
// one character each.
TEST(FrameworkXml, AUtf16FileIsReadWhole) {
  testsupport::ScratchEnvironment scratch;
  std::vector<uint16_t> units;
  const auto add = [&units](const std::string& ascii) {
    units.insert(units.end(), ascii.begin(), ascii.end());
  };
  add("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<PROPERTIES>\n");
  for (int i = 0; i < 300; ++i)
    add("  <VALUE name=\"Kanal" + std::to_string(i) + "\" val=\"Lautsprecher\"/>\n");
  add("  <VALUE name=\"Raum\" val=\"");
  units.insert(units.end(), {0xd83d, 0xde00});
  add("\"/>\n</PROPERTIES>\n");
  const std::string file = scratch.path("voq.settings");
  ASSERT_TRUE(testsupport::writeFile(file, utf16Bytes(units, false)));
  ASSERT_GT(units.size() * 2, 8192u);

  const auto document = juce::parseXMLIfTagMatches(juce::File(file), "PROPERTIES");
  ASSERT_NE(document, nullptr);
  const auto* room = document->getChildByAttribute("name", "Raum");
  const auto* last = document->getChildByAttribute("name", "Kanal299");
  ASSERT_TRUE(room != nullptr && last != nullptr);
  EXPECT_EQ(bytesOf(room->getStringAttribute("val")), "\xF0\x9F\x98\x80");
  EXPECT_EQ(bytesOf(last->getStringAttribute("val")), "Lautsprecher");
}

// Escaped pairs are one character, as JSON's writer makes them; a lone
// escaped surrogate reads as U+FFFD.
TEST(FrameworkJson, EscapedSurrogatePairsAreOneCharacter) {
  struct Row {
    const char* json;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {R"(["\ud83d\ude00"])", "\xF0\x9F\x98\x80"},
      {R"(["\uD800\uDC00 and \uDBFF\uDFFF"])", "\xF0\x90\x80\x80 and \xF4\x8F\xBF\xBF"},
      {R"(['\ud83d\ude00'])", "\xF0\x9F\x98\x80"},
      {R"(["\ud83d"])", "\xEF\xBF\xBD"},
      {R"(["\ude00\ud83d"])", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {R"(["\ud83dZ"])", "\xEF\xBF\xBDZ"},
      {R"(["\ud83d\u005A"])", "\xEF\xBF\xBDZ"},
      {R"(["\ud83d\n"])", "\xEF\xBF\xBD\n"},
      {R"(["\ud83d\ud83d\ude00"])", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    juce::var parsed;
    ASSERT_TRUE(juce::JSON::parse(juce::String(row.json), parsed).wasOk());
    EXPECT_EQ(bytesOf(parsed[0].toString()), row.expected);
  }
  for (const char* broken : {R"(["\ud83d\u12"])", R"(["\ud83d\u)", R"(["\ud83d\)"}) {
    SCOPED_TRACE(broken);
    juce::var parsed;
    EXPECT_TRUE(juce::JSON::parse(juce::String(broken), parsed).failed());
  }
  const juce::String text = juce::String::fromUTF8("Caf\xC3\xA9 \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF");
  const juce::String written = juce::JSON::toString(juce::var(text));
  EXPECT_TRUE(written.contains("\\ud83d\\ude00"));
  EXPECT_EQ(juce::JSON::fromString(written).toString(), text);
}

}  // namespace
