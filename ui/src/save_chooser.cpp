#include "ui/save_chooser.h"

namespace ui {

std::optional<juce::File> chooseFileToSave(FileRequest request, const juce::String& extension) {
  request.kind = FileRequest::Kind::save;
  request.warnAboutOverwriting = true;
  const auto chosen = services().chooseFile(request);
  if (!chosen || chosen->getFileExtension().isNotEmpty()) return chosen;
  const auto completed = chosen->withFileExtension(extension);
  if (completed.exists() && !askOkCancel(Icon::warning, "File already exists",
                                         "There's already a file called: " + completed.getFullPathName() +
                                             "\n\nAre you sure you want to overwrite it?",
                                         "Overwrite", "Cancel"))
    return std::nullopt;
  return completed;
}

}  // namespace ui
