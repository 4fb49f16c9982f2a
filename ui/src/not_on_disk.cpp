/*
 * Tests whether what a file chooser handed over can be used, and words the warnings for when it
 * cannot. The checks only look at the disk and the warnings only show a message, so the caller has
 * to join them. One check reads the folder's raw entries, since a juce::File cannot carry the
 * bytes of a name that is not UTF-8.
 */
#include "not_on_disk.h"

#include <dirent.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "ui/text.h"

namespace ui {

bool chosenIsOnDisk(FileRequest::Kind kind, const juce::File& chosen) {
  switch (kind) {
    case FileRequest::Kind::open:
      return chosen.existsAsFile();
    case FileRequest::Kind::save:
      // Only the folder has to exist, because a save may create the file.
      return chosen.getParentDirectory().isDirectory();
    case FileRequest::Kind::folder:
      return chosen.isDirectory();
  }
  return false;
}

void warnNotOnDisk(FileRequest::Kind kind, const juce::File& chosen) {
  const juce::String why = " reaches the program with \"?\" for each byte it cannot read.";
  if (kind == FileRequest::Kind::open)
    showMessage(Icon::warning, "Warning",
                "Nothing on the disk has the name chosen:\n" + chosen.getFullPathName() +
                    "\n\nA file or folder name that is not valid UTF-8" + why +
                    " Rename the folder or the file, or choose another.");
  else
    showMessage(
        Icon::warning, "Warning",
        "No folder on the disk has the name chosen:\n" +
            (kind == FileRequest::Kind::save ? chosen.getParentDirectory() : chosen).getFullPathName() +
            "\n\nA folder name that is not valid UTF-8" + why + " Rename the folder, or choose another.");
}

bool looksLikeANameNotUtf8(const juce::File& file) {
  const juce::String name = file.getFileName();
  // Each byte that is not UTF-8 shows as '?'.
  if (!name.containsChar('?') || file.exists()) return false;
  const std::string folder = file.getParentDirectory().getFullPathName().toStdString();
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(folder.c_str()), closedir);
  if (!listing) return false;
  while (const dirent* entry = readdir(listing.get())) {
    const std::string_view bytes(entry->d_name, std::strlen(entry->d_name));
    // Both tests are needed: the entry must be malformed and must show as the same text. The bytes
    // "caf\xE9.txt" become "caf?.txt", which equals a chosen "caf?.txt".
    if (!base_utf8_valid(bytes.data(), bytes.size()) && textFromBytes(bytes) == name) return true;
  }
  return false;
}

juce::File chooserStartFolder(const juce::File& initial) {
  if (initial.isDirectory()) return initial;
  // For /a/b/c.wav, which is no folder, /a/b is tried; when that is gone too, the answer is the
  // home folder, not the next parent /a.
  if (initial.getParentDirectory().isDirectory()) return initial.getParentDirectory();
  return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

void warnNotHandedOver(const juce::File& startFolder) {
  showMessage(Icon::warning, "Warning",
              "The file chooser could not hand over the name chosen. It started in:\n" +
                  startFolder.getFullPathName() +
                  "\n\nA folder or file name that is not valid UTF-8 cannot pass through the system's file "
                  "chooser. Rename the folder or the file, or choose another.");
}

}  // namespace ui
