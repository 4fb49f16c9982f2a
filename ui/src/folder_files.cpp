/*
 * Lists the regular files of one folder that match a wildcard, in readdir's order: a name passes
 * the pattern, the file type and the UTF-8 test, in that order, before it becomes a juce::File.
 */
#include "ui/folder_files.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/utf8.h"
#include "ui/text.h"

namespace ui {

juce::Array<juce::File> filesIn(const juce::File& folder, const juce::String& pattern) {
  juce::Array<juce::File> files;
  const std::string path = folder.getFullPathName().toStdString();
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(path.c_str()), closedir);
  if (!listing) return files;
  const std::string wildcard = pattern.toStdString();
  while (const dirent* entry = readdir(listing.get())) {
    const char* name = entry->d_name;
    if (fnmatch(wildcard.c_str(), name, FNM_CASEFOLD) != 0) continue;
    struct stat status {};
    // stat follows links, so a link to a regular file counts, while a dangling one or a folder is
    // skipped.
    if (stat((path + "/" + name).c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    const size_t length = std::strlen(name);
    // Tested last, so the warning names only files that would have been listed.
    if (!base_utf8_valid(name, length)) {
      std::fprintf(stderr, "Warning: left out the file \"%s\" of %s: its name is not UTF-8.\n",
                   textFromBytes(std::string_view(name, length)).toRawUTF8(), path.c_str());
      continue;
    }
    files.add(folder.getChildFile(textFromBytes(std::string_view(name, length))));
  }
  return files;
}

}  // namespace ui
