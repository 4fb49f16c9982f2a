#pragma once
// A file reached through symbolic links, as a dotfiles folder links files
// into ~/.config: each shape makes, in a folder, a link at the path a
// program saves to and the file it names. A save through the link must
// write to that file, through a temporary file in its folder, and leave the
// link as it was (expectSavedThroughLink).

#include <string>
#include <vector>

namespace testsupport {

struct LinkedFile {
  std::string path;      // where the program saves: the link
  std::string linkText;  // what the link holds
  std::string target;    // the file it names in the end
};

struct LinkShape {
  const char* label;
  // Makes the link at `link` (its folder is made, and must not be there for
  // a shape that links the folder too) and the rest of the shape in
  // `folder`, and writes `content` into the file the link names unless the
  // shape names one not there yet. Empty paths when it could not be made.
  LinkedFile (*make)(const std::string& link, const std::string& folder, const std::string& content);
  bool targetThere;  // the file the link names is there before the save
};

// One row per shape, for tables of cases: absolute and relative links, a
// chain of links, a link in a linked folder (whose ".." goes up from where
// that folder really is), and a link to a file not there yet.
const std::vector<LinkShape>& linkShapes();

// The save wrote `content` (its first bytes, when `prefixOnly`) to the
// file the link names, and left the link and no temporary file in either
// folder.
void expectSavedThroughLink(const LinkedFile& linked, const std::string& content, bool prefixOnly = false);

}  // namespace testsupport
