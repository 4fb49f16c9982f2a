#pragma once
// The shapes a file handed to a reader can take beyond the files it takes,
// for tables of readers: what stands where a file is expected (special
// files), a file it takes followed by 2 GB of zeros, one over its bound, and
// its own smallest entries (many tiny keys, samples) up to its bound. A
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
  overTheBound,   // a file over the reader's bound (ReaderForm::beyond)
  fullAtTheBound  // the reader's smallest entries, exactly its bound long
};

struct HostileShapeCase {
  const char* label;
  HostileShape shape;
};

// One row per shape, for tables of cases.
const std::vector<HostileShapeCase>& hostileShapes();

// A reader's form: a file it takes, its bound, and a file of its smallest
// entries that fills the bound exactly. The bound is of the bytes read, or,
// for a reader whose bound is of memory (WAVE files, whose headers say how
// many samples follow), of what they take once read; `beyond` then makes a
// file whose header claims more than the bound holds.
struct ReaderForm {
  std::string valid;
  size_t bound;
  std::string (*entries)(size_t bound);
  // A file over the bound; null: the valid file padded to a byte over it.
  std::string (*beyond)(size_t bound) = nullptr;
};

// Many tiny keys of an ini file, "[s]" and "k<n>=<n>" lines, exactly `bytes`
// long.
std::string tinyIniKeys(size_t bytes);

// Many tiny values of a preferences file in XML, "<VALUE name="k<n>"
// val="<n>"/>" lines, exactly `bytes` long.
std::string tinyXmlValues(size_t bytes);

// A preferences file in XML whose document type declares an entity of 1 MB,
// referenced `references` times in one value: 1 MB that stands for
// `references` MB.
std::string entityReferencesXml(int references);

// Makes the shape at path, which must not exist yet; false when that failed.
bool makeHostileFile(const std::string& path, HostileShape shape, const ReaderForm& form);

}  // namespace testsupport
