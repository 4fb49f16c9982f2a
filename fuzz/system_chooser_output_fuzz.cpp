// What the system's file chooser (zenity, kdialog) prints, as the framework
// reads it (juce::readFileChooserOutput of the patched modules) for a
// chooser of one file and of several (zenity's ":" between them). A path
// handed over is absolute, well-formed UTF-8 and, for one file, exactly the
// bytes printed before the last newline; what names no file hands over
// nothing. The outcome is that of one file: "read", or "cancel" for no
// output.

#include <juce_core/juce_core.h>
#include <juce_gui_basics/native/juce_linux_FileChooserOutput.h>

#include <string>

#include "fuzz_support.h"

namespace {

void checkPaths(const juce::StringArray& paths, bool read) {
  fuzz::check(read || paths.isEmpty(), "what names no file hands over no path");
  for (const auto& path : paths) {
    fuzz::check(path.startsWithChar('/'), "a path handed over is absolute");
    fuzz::checkUtf8(path.toStdString(), "a path handed over");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto* bytes = reinterpret_cast<const char*>(data);
  juce::StringArray several;
  checkPaths(several, juce::readFileChooserOutput(bytes, size, ":", several));

  juce::StringArray one;
  const bool read = juce::readFileChooserOutput(bytes, size, {}, one);
  checkPaths(one, read);
  if (!read) return fuzz::refused();
  fuzz::check(one.size() <= 1, "one file's chooser hands over one path at most");
  const size_t printed = size > 0 && bytes[size - 1] == '\n' ? size - 1 : size;
  fuzz::check(one.isEmpty() ? printed == 0 : one[0].toStdString() == std::string(bytes, printed),
              "the path is the bytes printed before the last newline");
  return fuzz::taken(one.isEmpty() ? "cancel" : "read");
}
