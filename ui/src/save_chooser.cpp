/*
 * Asks where to save, completes the chosen name with its extension, and returns the file only once
 * every file to be written has passed the name check and the user has agreed to overwrite those
 * that exist. A cancelled chooser, a refused name and a declined overwrite all come back as no
 * file.
 */
#include "ui/save_chooser.h"

#include "not_on_disk.h"

namespace ui {

std::optional<juce::File> chooseFileToSave(FileRequest request, const juce::String& extension,
                                           const FilesBeside& beside) {
  request.kind = FileRequest::Kind::save;
  const auto chosen = services().chooseFile(request);
  if (!chosen) return chosen;
  // The extension goes on before the files are checked, so the overwrite question is about the
  // final name: with ".txt", "scan" is checked as "scan.txt". The comparison is case-sensitive, so
  // "scan.TXT" becomes "scan.TXT.txt".
  const juce::File file =
      chosen->getFileName().endsWith(extension) ? *chosen : juce::File(chosen->getFullPathName() + extension);
  juce::Array<juce::File> written{file};
  if (beside) written.addArray(beside(file));
  for (const auto& each : written)
    if (looksLikeANameNotUtf8(each)) {
      warnNotOnDisk(FileRequest::Kind::open, each);
      return std::nullopt;
    }
  if (!askToOverwrite(written)) return std::nullopt;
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
