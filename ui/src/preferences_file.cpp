#include "ui/preferences_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/locations.h"
#include "base/regular_file.h"
#include "base/utf8.h"
#include "ui/text.h"

namespace ui {

namespace {

juce::PropertiesFile::Options optionsFor(const juce::File& file, const juce::String& applicationName,
                                         juce::PropertiesFile::StorageFormat format) {
  juce::PropertiesFile::Options options;
  options.applicationName = applicationName;
  options.filenameSuffix = "settings";
  options.folderName = "Kestrova";
  options.commonToAllUsers = false;
  options.ignoreCaseOfKeyNames = false;
  options.doNotSave = file == juce::File();
  options.millisecondsBeforeSaving = 0;
  options.storageFormat = format;
  options.maxDataSize = PreferencesFile::maxBytes;
  return options;
}

// What stood at the path, read once.
struct Reading {
  enum Outcome { none, read, notAFile, tooLarge, unreadable } outcome;
  juce::MemoryBlock bytes{};
  int error = 0;  // why it is unreadable
};

Reading readOnce(const std::string& path) {
  base_file_bytes bytes{};
  const base_file_read_result result =
      base_regular_file_read(path.c_str(), static_cast<size_t>(PreferencesFile::maxBytes), &bytes);
  Reading reading{Reading::read};
  switch (result) {
    case BASE_FILE_READ_OK:
      reading.bytes = juce::MemoryBlock(bytes.data, bytes.size);
      break;
    case BASE_FILE_READ_ABSENT:
      reading.outcome = Reading::none;
      break;
    case BASE_FILE_READ_NOT_REGULAR:
      reading.outcome = Reading::notAFile;
      break;
    case BASE_FILE_READ_TOO_LARGE:
      reading.outcome = Reading::tooLarge;
      break;
    case BASE_FILE_READ_UNREADABLE:
      reading = {Reading::unreadable, {}, bytes.error};
      break;
    case BASE_FILE_READ_NO_MEMORY:
      reading = {Reading::unreadable, {}, ENOMEM};
      break;
  }
  base_file_bytes_free(&bytes);
  return reading;
}

// Renames what stands at the path to the first free name of
// "<path>.damaged", "<path>.damaged-2", ...: never over another. The new
// path, or empty (errno says why).
std::string setAside(const std::string& path) {
  for (int number = 1; number <= 1000; ++number) {
    const std::string aside = path + ".damaged" + (number > 1 ? "-" + std::to_string(number) : "");
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return {};
    // A file system that cannot rename without replacing.
    struct stat info;
    if (lstat(aside.c_str(), &info) == 0) continue;
    return std::rename(path.c_str(), aside.c_str()) == 0 ? aside : std::string();
  }
  errno = EEXIST;
  return {};
}

}  // namespace

PreferencesFile::PreferencesFile(const juce::String& applicationName, StorageFormat format)
    : PreferencesFile(place(applicationName, format), applicationName, format) {}

// The values were read with the file: the framework reads no file here.
PreferencesFile::PreferencesFile(Place place, const juce::String& applicationName, StorageFormat format)
    : PropertiesFile(place.file, juce::MemoryBlock(), optionsFor(place.file, applicationName, format)),
      warning_(std::move(place.warning)) {
  getAllProperties() = place.values;
}

PreferencesFile::Place PreferencesFile::place(const juce::String& applicationName, StorageFormat format) {
  char folderBytes[PATH_MAX];
  if (base_config_dir(folderBytes, sizeof folderBytes) != 0) return {};
  const size_t length = strnlen(folderBytes, sizeof folderBytes);
  const juce::String folder = textFromBytes(std::string_view(folderBytes, length));
  // A folder whose name is not UTF-8 cannot be named as a juce::File.
  if (!base_utf8_valid(folderBytes, length)) {
    std::fprintf(stderr,
                 "Warning: the name of the preferences folder %s is not UTF-8: %s keeps its preferences "
                 "in memory only.\n",
                 folder.toRawUTF8(), applicationName.toRawUTF8());
    return {{},
            {},
            "The name of the preferences folder is not valid UTF-8:\n" + folder + "\n\n" + applicationName +
                " cannot keep its preferences there: what it remembers from now on is lost when it ends."};
  }

  const juce::File file = juce::File(folder).getChildFile(applicationName + ".settings");
  const std::string path = file.getFullPathName().toStdString();
  const Reading reading = readOnce(path);
  // Why what stands there is set aside.
  juce::String damage = "could not be read as a whole";
  const juce::String bound = juce::String(maxBytes >> 20) + " MB";
  switch (reading.outcome) {
    case Reading::none:
      return {file, {}, {}};
    case Reading::unreadable: {
      // Maybe only for now (its permissions, another user's file): it stays, and is not written over.
      const juce::String reason(std::strerror(reading.error));
      std::fprintf(stderr,
                   "Warning: the preferences file %s could not be read (%s): it stays as it is, and %s keeps "
                   "its preferences in memory only.\n",
                   path.c_str(), reason.toRawUTF8(), applicationName.toRawUTF8());
      return {{},
              {},
              "The preferences file could not be read (" + reason + "):\n" + file.getFullPathName() +
                  "\n\nIt stays as it is. " + applicationName +
                  " starts with its default preferences and keeps them in memory only."};
    }
    case Reading::read: {
      PropertiesFile parsed(juce::File(), reading.bytes, optionsFor({}, applicationName, format));
      if (parsed.isValidFile()) return {file, parsed.getAllProperties(), {}};
      if (parsed.isTooLarge()) damage = "is too large (over " + bound + " once decompressed)";
      break;
    }
    case Reading::tooLarge:
      damage = "is too large (over " + bound + ")";
      break;
    case Reading::notAFile:
      break;
  }

  const std::string aside = setAside(path);
  if (aside.empty()) {
    const juce::String reason(std::strerror(errno));
    std::fprintf(stderr,
                 "Warning: the preferences file %s %s; it could not be set aside (%s): it stays as it is, "
                 "and %s keeps its preferences in memory only.\n",
                 path.c_str(), damage.toRawUTF8(), reason.toRawUTF8(), applicationName.toRawUTF8());
    return {{},
            {},
            "The preferences file " + damage + "; it could not be set aside (" + reason + "):\n" +
                file.getFullPathName() + "\n\nIt stays as it is. " + applicationName +
                " starts with its default preferences and keeps them in memory only."};
  }
  std::fprintf(stderr,
               "Warning: the preferences file %s %s: it was set aside as %s, and %s starts with its default "
               "preferences.\n",
               path.c_str(), damage.toRawUTF8(), aside.c_str(), applicationName.toRawUTF8());
  return {file,
          {},
          "The preferences file " + damage + ":\n" + file.getFullPathName() + "\n\nIt was set aside as:\n" +
              juce::String::fromUTF8(aside.c_str()) + "\n\n" + applicationName +
              " starts with its default preferences."};
}

}  // namespace ui
