// Every way the framework turns bytes into text, fed the byte sequences that
// are not UTF-8: the text holds well-formed UTF-8 only, each bad byte as '?',
// and is never longer than the bytes. The bytes sit in heap blocks of their
// exact size, so under AddressSanitizer a read or write past them fails.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <unistd.h>

#include <cctype>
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

// The bytes and their terminator in a block of their exact size.
class HeapBytes {
 public:
  explicit HeapBytes(const std::string& bytes) : size_(bytes.size()), data_(new char[bytes.size() + 1]) {
    bytes.copy(data_.get(), bytes.size());
    data_[bytes.size()] = '\0';
  }
  const char* get() const { return data_.get(); }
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

}  // namespace
