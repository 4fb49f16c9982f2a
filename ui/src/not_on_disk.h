#pragma once
// A name that is not UTF-8 reaches the program with each byte the framework
// cannot read as '?', so it names no file on the disk, or another one. What
// a chooser hands over must therefore be there: an opened file as a file, a
// saved one in a folder, a chosen folder as a folder; and a file a save
// writes must not be the '?' form of a name on the disk that is not UTF-8,
// which would put a second file that looks the same beside it. The system's
// chooser cannot hand over such a name at all. Otherwise the user is told
// which name and what to rename.

#include "ui/services.h"

namespace ui {

bool chosenIsOnDisk(FileRequest::Kind kind, const juce::File& chosen);
// The warning for a chosen name that is not on the disk, which the kind
// names: the file or folder, or the folder to save in.
void warnNotOnDisk(FileRequest::Kind kind, const juce::File& chosen);

// The file is not there, but its folder holds a name that is not UTF-8 and
// shows as the file's name.
bool looksLikeANameNotUtf8(const juce::File& file);

// The folder a chooser for `initial` starts in: `initial` when it is a
// folder, else its folder when that is there, else the home folder.
juce::File chooserStartFolder(const juce::File& initial);
// The warning for a system's chooser that handed over no name (zenity's
// "(null)"), naming the folder it started in.
void warnNotHandedOver(const juce::File& startFolder);

}  // namespace ui
