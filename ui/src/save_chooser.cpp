#include "ui/save_chooser.h"

namespace ui {

std::optional<juce::File> chooseFileToSave(FileRequest request, const juce::String& extension,
                                           const FilesBeside& beside) {
  request.kind = FileRequest::Kind::save;
  request.warnAboutOverwriting = !beside;
  const auto chosen = services().chooseFile(request);
  if (!chosen) return chosen;
  const bool completed = !chosen->getFileName().endsWith(extension);
  if (!completed && !beside) return chosen;
  const juce::File file = completed ? juce::File(chosen->getFullPathName() + extension) : *chosen;
  juce::Array<juce::File> replaced{file};
  if (beside) replaced.addArray(beside(file));
  if (!askToOverwrite(replaced)) return std::nullopt;
  return file;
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
