#pragma once
// The shapes a file handed to a reader can take beyond the files it takes,
// for tables of readers: what stands where a file is expected (special
// files), a file it takes followed by 2 GB of zeros, one a byte over its
// bound, and its own smallest entries (many tiny keys) up to its bound. A
// reader refuses each with the reason, or reads it, and returns either way.

#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

enum class HostileShape {
  fifo,
  linkToDevZero,
  folder,
  zerosAfter,     // a file the reader takes, then zeros up to 2 GB (a sparse file)
  overTheBound,   // a file the reader takes, padded to one byte over its bound
  fullAtTheBound  // the reader's smallest entries, exactly its bound long
};

struct HostileShapeCase {
  const char* label;
  HostileShape shape;
};

// One row per shape, for tables of cases.
const std::vector<HostileShapeCase>& hostileShapes();

// Whether a reader must refuse the shape as too large.
bool tooLarge(HostileShape shape);

// A reader's form: a file it takes, the most bytes it reads, and `bytes` of
// its smallest entries (exactly that long).
struct ReaderForm {
  std::string valid;
  size_t bound;
  std::string (*entries)(size_t bytes);
};

// Many tiny keys of an ini file, "[s]" and "k<n>=<n>" lines, exactly `bytes`
// long.
std::string tinyIniKeys(size_t bytes);

// Makes the shape at path, which must not exist yet; false when that failed.
bool makeHostileFile(const std::string& path, HostileShape shape, const ReaderForm& form);

}  // namespace testsupport
