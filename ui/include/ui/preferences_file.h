#pragma once
// Where and how both programs keep their preferences.

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace ui {

// A program's preferences: "<applicationName>.settings" in the per-user
// preferences folder (base/locations.h), with case-sensitive keys, written
// at once after every change in the given format (any of the framework's
// formats is read). A save to a symbolic link writes to the file it names
// and leaves the link.
//
// The file is read once, and only when all of it reads (the framework's
// isValidFile(): XML in well-formed UTF-8 that parses to its root; binary
// with as many keys and values as its count says, each ended and in
// well-formed UTF-8, and nothing after them; compressed data that
// decompresses to its end, with nothing after it). An empty file holds no
// preferences. A file that does not read, one larger than maxBytes or whose
// compressed data decompresses to more (or whose XML values stand for
// more), XML with a document type declaration (which the programs never
// write: the only way a small file makes a large value), or anything there
// that is not a regular file, is set aside in the same folder as
// "<name>.damaged" ("<name>.damaged-2" and on when that name is taken: never
// over an earlier one), and the defaults are used; when it cannot be set aside it stays as
// it is and the preferences live in memory only. A file the system does not
// let the program read (its permissions, say) stays as it is, and the
// preferences live in memory only, never written over it. Without the
// folder (it cannot be made, or its name is not UTF-8) they live in memory
// only as well. Standard error is told at once, with the reason (for a file
// that is not a regular file or is over maxBytes, in the words every reader
// of a file says it in: base/regular_file.h), and warning() holds what the
// user is to be told.
//
// What is saved reads at the next start: before each save the values are
// written in memory and read back as the file will be, and while they do not
// read (the file, or what it decompresses to, would be over maxBytes) the
// largest value goes, from the file and from memory. A save is written
// through base/safe_file.h: when it fails the old file stays whole. Each value
// dropped is said once, and so is the first save that fails in a run, with
// the file and the reason: on standard error at once, and to the user through
// onLaterWarning.
class PreferencesFile : public juce::PropertiesFile {
 public:
  // Preferences take a few kilobytes: a file larger than this, or one whose
  // compressed data decompresses to more, is not read, and none is written.
  static constexpr juce::int64 maxBytes = 4 * 1024 * 1024;

  PreferencesFile(const juce::String& applicationName, StorageFormat format);
  // Saves what is not saved yet, as every save is written (writeFile).
  ~PreferencesFile() override;

  // A warning for the user about this run's preferences (a file set aside
  // or left unread, a folder whose name is not UTF-8), or empty.
  const juce::String& warning() const { return warning_; }

  // Hears each warning for the user found after the start (a save that
  // failed, values that were not kept), from the thread that saved; none:
  // standard error alone tells of them.
  std::function<void(const juce::String&)> onLaterWarning;

 protected:
  void propertyChanged() override;
  bool writeFile(const juce::MemoryBlock& contents) override;

 private:
  struct Place {
    juce::File file;  // none: in memory only
    juce::StringPairArray values;
    juce::String warning;
  };
  // Finds the file, reads it and sets aside what does not read.
  static Place place(const juce::String& applicationName, StorageFormat format);
  PreferencesFile(Place place, const juce::String& applicationName, StorageFormat format);
  // Drops the largest values while what is held would not read back.
  void keepWhatReadsBack();
  // Standard error at once, and onLaterWarning.
  void warnLater(const juce::String& line, const juce::String& message) const;

  juce::String applicationName_;
  juce::String warning_;
  juce::StringArray keysSaidDropped_;
  bool saveFailureSaid_ = false;
};

}  // namespace ui
