#pragma once
// The save chooser both programs use for their own kinds of file.

#include <optional>

#include "ui/services.h"

namespace ui {

// A save chooser for one kind of file: a name typed without extension gets
// `extension` (for example ".voq"), so that the open chooser lists the file.
// The chooser warned about the name as typed, so a file that exists only
// under the completed name is asked about here. Nothing when cancelled.
std::optional<juce::File> chooseFileToSave(FileRequest request, const juce::String& extension);

}  // namespace ui
