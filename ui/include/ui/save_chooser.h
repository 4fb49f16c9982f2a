#pragma once
// The save chooser both programs use for their own kinds of file.

#include <functional>
#include <optional>

#include "ui/services.h"

namespace ui {

// The files beside a chosen one that a save to it writes or removes (a
// project's recordings), of which those that exist are asked about.
using FilesBeside = std::function<juce::Array<juce::File>(const juce::File& chosen)>;

// A save chooser for one kind of file: a name that does not end in
// `extension` (for example ".voq") gets it, so that the open chooser lists
// the file and a dot in the name stays part of it ("Room v1.2" becomes
// "Room v1.2.voq"). The chooser asks nothing itself: one question here, the
// same whether or not the name was completed, names the file and, with
// `beside`, the files beside it, those of them that exist. A file it
// would write that is not there but shows as a name on the disk that is not
// UTF-8 (the chooser lists such a name with '?' for each bad byte) is
// refused with a warning that names it, whether or not the name was
// completed: the save would put a second file that looks the same beside
// it. Nothing when cancelled or refused.
std::optional<juce::File> chooseFileToSave(FileRequest request, const juce::String& extension,
                                           const FilesBeside& beside = {});

// Asks before the files that exist among these are overwritten; true when
// none exists or the user agrees.
bool askToOverwrite(const juce::Array<juce::File>& files);

}  // namespace ui
