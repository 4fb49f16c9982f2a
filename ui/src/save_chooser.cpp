#include "ui/save_chooser.h"

namespace ui {

std::optional<juce::File> chooseFileToSave(FileRequest request, const juce::String& extension) {
  request.kind = FileRequest::Kind::save;
  request.warnAboutOverwriting = true;
  const auto chosen = services().chooseFile(request);
  if (!chosen || chosen->getFileName().endsWith(extension)) return chosen;
  const juce::File completed(chosen->getFullPathName() + extension);
  if (!askToOverwrite({completed})) return std::nullopt;
  return completed;
}

bool askToOverwrite(const juce::Array<juce::File>& files) {
  juce::StringArray existing;
  for (const auto& file : files)
    if (file.exists()) existing.add(file.getFullPathName());
  if (existing.isEmpty()) return true;
  const juce::String message =
      existing.size() == 1
          ? "There's already a file called: " + existing[0] + "\n\nAre you sure you want to overwrite it?"
          : "There are already files called:\n" + existing.joinIntoString("\n") +
                "\n\nAre you sure you want to overwrite them?";
  return askOkCancel(Icon::warning, "File already exists", message, "Overwrite", "Cancel");
}

}  // namespace ui
