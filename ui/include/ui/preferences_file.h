#pragma once
// Where and how both programs keep their preferences file.

#include <juce_data_structures/juce_data_structures.h>

namespace ui {

// "<applicationName>.settings" in the per-user preferences folder
// (base/locations.h); none when that folder cannot be made or its name is
// not UTF-8, and the preferences then live in memory only.
juce::File preferencesFile(const juce::String& applicationName);

// Per user, case-sensitive keys, written at once after every change in the
// given format (any format is read); not written without a file.
juce::PropertiesFile::Options preferencesOptions(const juce::File& file, const juce::String& applicationName,
                                                 juce::PropertiesFile::StorageFormat format);

}  // namespace ui
