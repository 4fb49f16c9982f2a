#pragma once
// Command-line options shared by both programs.
//
//   --simulate[=MODEL]   talk to the simulated box (and, in VOQ Calibration,
//                        the simulated sound card and room) instead of hardware
//
// The environment variable VOQ_SIMULATE takes the same values ("1" or an
// empty MODEL for the default model; "0" switches it off). MODEL is a model
// name (VOQ02A, VOQ04A, VOQ08A, VOQ16A) or a model code; the default is VOQ16A.

#include <juce_core/juce_core.h>

#include <optional>

namespace ui {

struct ProgramOptions {
  bool simulate = false;
  juce::String simulatedModel = "VOQ16A";
};

// Returns the options, or nothing after writing the reason to `error`.
std::optional<ProgramOptions> parseProgramOptions(const juce::StringArray& arguments,
                                                  const char* simulateVariable, juce::String& error);

// The options of the running program: its command line and VOQ_SIMULATE.
std::optional<ProgramOptions> programOptionsFromEnvironment(const juce::String& commandLine,
                                                            juce::String& error);

}  // namespace ui
