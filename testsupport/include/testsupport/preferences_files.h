#pragma once
// Preferences files as a program may find them at its start, for the tests
// of both programs (the program run as a process, program_smoke.h, and its
// application object in the test process): each either reads, or is set
// aside with a warning that says why.

#include <string>
#include <vector>

namespace testsupport {

struct PreferencesFileCase {
  const char* label;
  std::string bytes;
  // What the warning says of the file ("could not be read as a whole", "is
  // too large (over 4 MB)", ...); null for a file that reads.
  const char* said;
};

// One row per shape: a value holding an element after text (once a crash),
// processing instructions among text (once a hang), 200 000 '&' (once
// minutes of work), XML over the size bound, compressed data cut short,
// followed by a byte, and decompressing past the bound, XML whose values
// stand for more than the bound, and an entity of 1 MB referenced 600 times
// (once seconds and gigabytes).
const std::vector<PreferencesFileCase>& startUpPreferencesFiles();

// The framework's compressed format ("CPRP" and the zlib stream) of these
// bytes of its binary format (the count, then each key and value ended by a
// zero).
std::string compressedPreferences(const std::string& binary);

// In the framework's binary format, one key with a value of this many
// bytes.
std::string binaryPreferences(const std::string& key, size_t valueBytes);

}  // namespace testsupport
