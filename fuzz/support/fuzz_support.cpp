/*
 * Gives the fuzz targets their files, input parts and checks. The scratch folder and the expected
 * outcome are each worked out at first use and kept in function-local statics for the inputs that
 * follow. A broken check and a wrong outcome both end in fail(), which does not return, so code
 * after a check may rely on what it tested.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/utf8.h"

namespace fuzz {

namespace {

void removeScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchFolder(), ignored);
}

std::string makeScratchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp overwrites the six X's in place, so the pattern then holds the folder's real name.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/voq-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("voq fuzz: no scratch folder");
    std::abort();
  }
  return pattern + "/";
}

// The outcome the valid seeds being replayed must give, or null.
const char* expectedOutcome() {
  // Read once per process; an empty variable counts as unset, and then no outcome is held to
  // anything.
  static const char* const expected = [] {
    const char* value = std::getenv("VOQ_FUZZ_EXPECT");
    return value && *value ? value : nullptr;
  }();
  return expected;
}

[[noreturn]] void fail(const std::string& what) {
  // libFuzzer's -close_fd_mask closes standard error but keeps the
  // sanitizers' report open: the text goes there, then libFuzzer reports
  // the input.
  __sanitizer_report_error_summary(("voq fuzz check failed: " + what).c_str());
  std::abort();
}

}  // namespace

const std::string& scratchFolder() {
  // Never destroyed: the removal at exit still needs it.
  static const std::string* folder = [] {
    auto* made = new std::string(makeScratchFolder());
    // Runs on a normal exit only: abort() skips it, so a failed check leaves the folder behind.
    std::atexit(removeScratchFolder);
    return made;
  }();
  return *folder;
}

std::string writeScratchFile(const std::string& name, std::string_view bytes) {
  const std::string path = scratchFolder() + name;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  check(fd >= 0, "the scratch file opens");
  // write() may take fewer bytes than asked, so each pass goes on from what is written. An empty
  // input skips the loop and leaves an empty file.
  for (size_t written = 0; written < bytes.size();) {
    const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    check(count > 0, "the scratch file is written");
    written += static_cast<size_t>(count);
  }
  ::close(fd);
  return path;
}

std::vector<std::string_view> splitParts(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  size_t start = 0;
  // With "a", the 19-byte separator and "b", find gives 1, the first part is "a" and start becomes
  // 20. Empty input still gives one empty part. The parts are views into data, valid only as long
  // as it is.
  for (size_t end; (end = input.find(kPartSeparator, start)) != std::string_view::npos;
       start = end + kPartSeparator.size())
    parts.push_back(input.substr(start, end - start));
  parts.push_back(input.substr(start));
  return parts;
}

void check(bool holds, const char* what) {
  if (!holds) fail(what);
}

int taken(const char* outcome) {
  const char* expected = expectedOutcome();
  if (expected && std::strcmp(expected, outcome) != 0)
    fail(std::string("a valid seed gives \"") + outcome + "\", not \"" + expected + "\"");
  return 0;
}

int refused() {
  if (const char* expected = expectedOutcome())
    fail(std::string("a valid seed is refused; it should give \"") + expected + "\"");
  return 0;
}

void checkUtf8(std::string_view text, const char* what) {
  check(base_utf8_valid(text.data(), text.size()), what);
}

}  // namespace fuzz
