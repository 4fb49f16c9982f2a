#pragma once
// Files and folders named with the byte sequences that are not UTF-8
// (bad_utf8.h), as archives and disks made elsewhere leave them, for the
// tests of the names the framework hands the programs: each bad byte reaches
// them as '?', so a name chosen in a chooser window is not on the disk under
// that name. Each name has more than twenty bytes after the bad ones.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "testsupport/bad_utf8.h"

namespace testsupport {

// A name with the row's bytes, as it is on the disk or as it is shown.
inline std::string nameOnDisk(const BadUtf8& row, const std::string& before, const std::string& after) {
  return before + row.bytes + after;
}
inline std::string nameShown(const BadUtf8& row, const std::string& before, const std::string& after) {
  return before + row.repaired + after;
}

// The rows a whole program is started with, one of each kind a disk made
// elsewhere leaves: a lone continuation byte (a Windows-1252 euro sign), an
// overlong form and a Latin-1 letter. The framework's own tests
// (juce/tests/) take every row.
inline std::vector<BadUtf8> startRows() {
  std::vector<BadUtf8> rows;
  for (const BadUtf8& row : badUtf8Table())
    if (std::string(row.label) == "lone80" || std::string(row.label) == "C080" ||
        std::string(row.label) == "latin1")
      rows.push_back(row);
  return rows;
}

// The folder a program is started in, as its home, temporary and working
// folder: "Messungen 100 <row> Wohnzimmer links".
inline std::string startFolderName(const BadUtf8& row, bool shown = false) {
  return (shown ? nameShown : nameOnDisk)(row, "Messungen 100 ", " Wohnzimmer links");
}

// The warnings of a chosen name that is not on the disk: a file or folder
// chosen, or the folder to save in.
inline std::string nameNotOnDiskWarning(const std::string& path) {
  return "Nothing on the disk has the name chosen:\n" + path +
         "\n\nA file or folder name that is not valid UTF-8 reaches the program with \"?\" for each byte it "
         "cannot read. Rename the folder or the file, or choose another.";
}
inline std::string folderNotOnDiskWarning(const std::string& folder) {
  return "No folder on the disk has the name chosen:\n" + folder +
         "\n\nA folder name that is not valid UTF-8 reaches the program with \"?\" for each byte it cannot "
         "read. Rename the folder, or choose another.";
}

// The warning of a system's chooser that could not hand over the name
// chosen, naming the folder it started in.
inline std::string notHandedOverWarning(const std::string& startFolder) {
  return "The file chooser could not hand over the name chosen. It started in:\n" + startFolder +
         "\n\nA folder or file name that is not valid UTF-8 cannot pass through the system's file chooser. "
         "Rename the folder or the file, or choose another.";
}

// Every file and folder below the folder, its path relative to it, with the
// size of each file: what a test compares to show that nothing was written.
inline std::set<std::string> treeBelow(const std::string& folder) {
  std::set<std::string> tree;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored)) {
    const std::string relative = entry.path().string().substr(folder.size());
    tree.insert(relative + (entry.is_regular_file() ? " " + std::to_string(entry.file_size()) : "/"));
  }
  return tree;
}

// Works in another folder for its lifetime.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& folder) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~WorkingFolder() {
    std::error_code ignored;
    std::filesystem::current_path(saved_, ignored);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path saved_;
};

}  // namespace testsupport
