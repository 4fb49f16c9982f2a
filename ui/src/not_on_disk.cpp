#include "not_on_disk.h"

namespace ui {

bool chosenIsOnDisk(FileRequest::Kind kind, const juce::File& chosen) {
  switch (kind) {
    case FileRequest::Kind::open:
      return chosen.existsAsFile();
    case FileRequest::Kind::save:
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

}  // namespace ui
