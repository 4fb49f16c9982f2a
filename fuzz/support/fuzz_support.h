#pragma once
// What the fuzz targets share: the input written to a file for the readers
// that take a path, an input split into the parts of a file group, the
// checks that stop the run (libFuzzer reports the input) when a reader hands
// back text or counts that it must not, and the outcome of each input, which
// the replay of the valid seeds holds to the seeds' folder.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// A folder of this process's own in $TMPDIR (default /tmp), made at the
// first call and removed at exit, ending with "/".
const std::string& scratchFolder();

// Writes the bytes to scratchFolder() + name, replacing the file; returns
// its path.
std::string writeScratchFile(const std::string& name, std::string_view bytes);

// The parts of an input of several files, in order, each ended by
// kPartSeparator (the last part by the end of the input).
inline constexpr std::string_view kPartSeparator = "\n--voq-fuzz-part--\n";
std::vector<std::string_view> splitParts(const uint8_t* data, size_t size);

// Stops the run with the check's text when `holds` is false. The text goes
// where the sanitizers report, which -close_fd_mask leaves open.
void check(bool holds, const char* what);

// Each input ends with one of these, which return LLVMFuzzerTestOneInput's
// 0: the reader took the input, with what it made of it (a word such as
// "read" or "pair_read"), or refused it. The valid seeds of a target lie in
// corpus/<target>/valid/<outcome>/, and their replay (CTest) sets
// VOQ_FUZZ_EXPECT to <outcome>: a seed refused, or taken with another
// outcome, then stops the run, so that a reader that refuses everything
// fails the replay.
int taken(const char* outcome);
int refused();

// Text a reader hands back is well-formed UTF-8 (base/utf8.h).
void checkUtf8(std::string_view text, const char* what);

// A name field holds its terminator and well-formed UTF-8 before it.
template <size_t Size>
void checkNameField(const char (&field)[Size], const char* what) {
  const void* end = std::char_traits<char>::find(field, Size, '\0');
  check(end != nullptr, what);
  checkUtf8(std::string_view(field, static_cast<size_t>(static_cast<const char*>(end) - field)), what);
}

}  // namespace fuzz
