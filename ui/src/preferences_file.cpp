#include "ui/preferences_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "base/locations.h"
#include "base/regular_file.h"
#include "base/safe_file.h"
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

// What stood at the path, read once; why it was refused in the shared words
// (base_file_refusal_text) when it is not a regular file or too large.
struct Reading {
  enum Outcome { none, read, refused, unreadable } outcome;
  juce::MemoryBlock bytes{};
  int error = 0;  // why it is unreadable
  juce::String refusal{};
};

Reading readOnce(const std::string& path) {
  base_file_bytes bytes{};
  const auto maxBytes = static_cast<size_t>(PreferencesFile::maxBytes);
  const base_file_read_result result = base_regular_file_read(path.c_str(), maxBytes, &bytes);
  Reading reading{Reading::read};
  switch (result) {
    case BASE_FILE_READ_OK:
      reading.bytes = juce::MemoryBlock(bytes.data, bytes.size);
      break;
    case BASE_FILE_READ_ABSENT:
      reading.outcome = Reading::none;
      break;
    case BASE_FILE_READ_NOT_REGULAR:
    case BASE_FILE_READ_TOO_LARGE: {
      char words[64];
      base_file_refusal_text(result, 0, maxBytes, words, sizeof words);
      reading.outcome = Reading::refused;
      reading.refusal = juce::String::fromUTF8(words);
      break;
    }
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

// Whether XML bytes declare a document type, where the framework's reader
// takes one: after a byte order mark, white space, comments and processing
// instructions (the XML declaration among them).
bool holdsDocumentTypeDeclaration(const juce::MemoryBlock& bytes) {
  std::string_view text(static_cast<const char*>(bytes.getData()), bytes.getSize());
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  for (;;) {
    const size_t start = text.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string_view::npos) return false;
    text.remove_prefix(start);
    const std::string_view end = text.substr(0, 4) == "<!--" ? "-->" : text.substr(0, 2) == "<?" ? "?>" : "";
    if (end.empty()) return text.substr(0, 9) == "<!DOCTYPE";
    const size_t found = text.find(end, 2);
    if (found == std::string_view::npos) return false;
    text.remove_prefix(found + end.size());
  }
}

// Writes the bytes to the path through a temporary file beside it, renamed
// over it only when all was written (base/safe_file.h): 0, or why not.
int saveSafely(const std::string& path, const juce::MemoryBlock& contents) {
  base_safe_file file{};
  if (base_safe_file_open(&file, path.c_str()) != 0) return errno;
  errno = 0;
  if (std::fwrite(contents.getData(), 1, contents.getSize(), file.fp) != contents.getSize()) {
    const int error = errno != 0 ? errno : EIO;
    base_safe_file_abort(&file);
    return error;
  }
  return base_safe_file_commit(&file) == 0 ? 0 : errno;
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
      applicationName_(applicationName),
      warning_(std::move(place.warning)) {
  getAllProperties() = place.values;
}

// The framework's destructor saves too, but no longer through this class:
// the last try is this one.
PreferencesFile::~PreferencesFile() {
  saveIfNeeded();
  setNeedsToBeSaved(false);
}

void PreferencesFile::propertyChanged() {
  keepWhatReadsBack();
  PropertiesFile::propertyChanged();
}

void PreferencesFile::keepWhatReadsBack() {
  // Kept in memory only: nothing is written.
  if (getFile() == juce::File()) return;
  const juce::ScopedLock lock(getLock());
  juce::StringPairArray& values = getAllProperties();
  juce::StringArray dropped;
  juce::MemoryBlock contents;
  while (values.size() > 0 && !createContentsToSave(contents)) {
    int largest = 0;
    for (int i = 1; i < values.size(); ++i)
      if (values.getAllValues()[i].getNumBytesAsUTF8() > values.getAllValues()[largest].getNumBytesAsUTF8())
        largest = i;
    const juce::String key = values.getAllKeys()[largest];
    if (!keysSaidDropped_.contains(key))
      dropped.add("\"" + key + "\" (" + juce::String(values.getAllValues()[largest].getNumBytesAsUTF8()) +
                  " bytes)");
    keysSaidDropped_.addIfNotAlreadyThere(key);
    values.remove(largest);
  }
  if (dropped.isEmpty()) return;
  const bool one = dropped.size() == 1;
  const juce::String which = one ? "the value of " + dropped[0]
                                 : "the values of " + dropped.joinIntoString(", ", 0, dropped.size() - 1) +
                                       " and " + dropped.strings.getLast();
  const juce::String why = "would be too large (over " + juce::String(maxBytes >> 20) +
                           " MB) to read at the next start with " + which;
  warnLater("Warning: the preferences file " + getFile().getFullPathName() + " " + why + ": " +
                (one ? "it was" : "they were") + " not kept, and " + applicationName_ +
                " saves its other preferences without " + (one ? "it." : "them."),
            "The preferences file " + why + ":\n" + getFile().getFullPathName() + "\n\n" +
                (one ? "That value was" : "Those values were") + " not kept; " + applicationName_ +
                " saves its other preferences without " + (one ? "it." : "them."));
}

// A failed save leaves the old file whole, and says why, once a run.
bool PreferencesFile::writeFile(const juce::MemoryBlock& contents) {
  // The folder, made at the start, may have gone since.
  mkdir(getFile().getParentDirectory().getFullPathName().toRawUTF8(), 0700);
  const int error = saveSafely(getFile().getFullPathName().toStdString(), contents);
  if (error == 0) return true;
  if (saveFailureSaid_) return false;
  saveFailureSaid_ = true;
  const juce::String reason(std::strerror(error));
  const juce::String consequence = applicationName_ +
                                   " keeps its preferences in memory and saves them again at their next "
                                   "change; what it could not save is lost when it ends.";
  warnLater("Warning: the preferences file " + getFile().getFullPathName() + " could not be saved (" +
                reason + "): " + consequence,
            "The preferences file could not be saved (" + reason + "):\n" + getFile().getFullPathName() +
                "\n\n" + consequence);
  return false;
}

void PreferencesFile::warnLater(const juce::String& line, const juce::String& message) const {
  std::fprintf(stderr, "%s\n", line.toRawUTF8());
  if (onLaterWarning) onLaterWarning(message);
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
      // Its entities could stand for far more than the file's bytes.
      if (holdsDocumentTypeDeclaration(reading.bytes)) {
        damage = "holds a document type declaration, which the programs never write";
        break;
      }
      PropertiesFile parsed(juce::File(), reading.bytes, optionsFor({}, applicationName, format));
      if (parsed.isValidFile()) return {file, parsed.getAllProperties(), {}};
      const bool compressed =
          reading.bytes.getSize() >= 4 && std::memcmp(reading.bytes.getData(), "CPRP", 4) == 0;
      if (parsed.isTooLarge())
        damage = "is too large (over " + juce::String(maxBytes >> 20) + " MB" +
                 (compressed ? " once decompressed)" : " once read)");
      break;
    }
    case Reading::refused:
      damage = reading.refusal;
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
