#pragma once
// A name that is not UTF-8 reaches the program with each byte the framework
// cannot read as '?', so it names no file on the disk, or another one. What
// a chooser hands over must therefore be there: an opened file as a file, a
// saved one in a folder, a chosen folder as a folder. Otherwise the user is
// told which name and what to rename.

#include "ui/services.h"

namespace ui {

bool chosenIsOnDisk(FileRequest::Kind kind, const juce::File& chosen);
// The warning for a chosen name that is not on the disk, which the kind
// names: the file or folder, or the folder to save in.
void warnNotOnDisk(FileRequest::Kind kind, const juce::File& chosen);

}  // namespace ui
