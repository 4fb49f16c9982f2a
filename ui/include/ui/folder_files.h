#pragma once
// Listing a folder's files. The framework's own listing turns each name into
// text without a length, which overruns its buffer on a name that is not
// UTF-8 (a Latin-1 name from an older disk, say); this one reads the names
// as bytes and leaves such a name out, with a line on standard error.

#include <juce_core/juce_core.h>

namespace ui {

// The files of `folder` (not of its sub-folders) whose names match the
// wildcard `pattern` without regard to case, as the framework's
// findChildFiles(findFiles, false, pattern) lists them: regular files and
// links to them, in no particular order.
juce::Array<juce::File> filesIn(const juce::File& folder, const juce::String& pattern);

}  // namespace ui
