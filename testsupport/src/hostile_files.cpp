/*
 * Builds files and texts that are awkward for a reader: special files, huge or oversized ones, and
 * ones packed with tiny entries. makeHostileFile turns a shape into a file on disk, taking the
 * reader's valid text and size bound from the form; the text builders return their content in
 * memory.
 */
#include "testsupport/hostile_files.h"

#include <unistd.h>

#include "testsupport/scratch.h"
#include "testsupport/special_files.h"

namespace testsupport {

const std::vector<HostileShapeCase>& hostileShapes() {
  static const std::vector<HostileShapeCase> shapes = {
      {"fifo", HostileShape::fifo},
      {"link_to_dev_zero", HostileShape::linkToDevZero},
      {"folder", HostileShape::folder},
      {"zeros_after", HostileShape::zerosAfter},
      {"over_the_bound", HostileShape::overTheBound},
      {"full_at_the_bound", HostileShape::fullAtTheBound},
  };
  return shapes;
}

// The result has exactly the size asked for: with 15 bytes, the section and two keys take 14 and
// one newline fills up.
std::string tinyIniKeys(size_t bytes) {
  std::string text = "[s]\n";
  for (size_t n = 0;; ++n) {
    const std::string line = "k" + std::to_string(n) + "=" + std::to_string(n % 10) + "\n";
    if (text.size() + line.size() > bytes) break;
    text += line;
  }
  text.resize(bytes, '\n');
  return text;
}

// bytes must cover at least head and tail, 66 together. The padding goes before the tail, so the
// closing tag still ends the document.
std::string tinyXmlValues(size_t bytes) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n";
  const std::string tail = "</PROPERTIES>\n";
  std::string text = head;
  for (size_t n = 0;; ++n) {
    const std::string line =
        "<VALUE name=\"k" + std::to_string(n) + "\" val=\"" + std::to_string(n % 10) + "\"/>\n";
    if (text.size() + line.size() + tail.size() > bytes) break;
    text += line;
  }
  text.resize(bytes - tail.size(), '\n');
  return text + tail;
}

// Each reference takes three bytes but stands for a million characters: 1000 of them add 3000
// bytes and expand to a billion.
std::string entityReferencesXml(int references) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE PROPERTIES [<!ENTITY e \"" +
                     std::string(1000000, 'x') +
                     "\">]>\n<PROPERTIES>\n  <VALUE name=\"lastRootDirectory\" val=\"";
  for (int i = 0; i < references; ++i) text += "&e;";
  return text + "\"/>\n</PROPERTIES>\n";
}

bool makeHostileFile(const std::string& path, HostileShape shape, const ReaderForm& form) {
  switch (shape) {
    case HostileShape::fifo:
      return makeSpecialFile(path, SpecialFile::fifo);
    case HostileShape::linkToDevZero:
      return makeSpecialFile(path, SpecialFile::linkToDevZero);
    case HostileShape::folder:
      return makeSpecialFile(path, SpecialFile::folder);
    case HostileShape::zerosAfter:
      // Extends the file to 2 GiB with a hole that reads as zeros. The shift is done in off_t, as
      // 2 << 30 does not fit an int.
      return writeFile(path, form.valid) && truncate(path.c_str(), off_t{2} << 30) == 0;
    case HostileShape::overTheBound: {
      if (form.beyond) return writeFile(path, form.beyond(form.bound));
      std::string text = form.valid;
      // One byte past the bound, filled up with newlines.
      text.resize(form.bound + 1, '\n');
      return writeFile(path, text);
    }
    case HostileShape::fullAtTheBound:
      return writeFile(path, form.entries(form.bound));
  }
  return false;
}

}  // namespace testsupport
