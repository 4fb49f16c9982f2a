/*
 * Turns the VOQ_SIMULATE variable and the command line into ProgramOptions, or into an error text
 * and no options at the first value or argument it does not know. The variable is applied first
 * and the arguments after it, in order, so VOQ_SIMULATE=0 with a bare --simulate ends up
 * simulating. A model named earlier stays set when a bare --simulate follows.
 */
#include "ui/program_options.h"

#include <cstdlib>

#include "ui/text.h"

namespace ui {
namespace {

const char* const kModels[][2] = {
    {"VOQ02A", "577"}, {"VOQ04A", "1089"}, {"VOQ08A", "2113"}, {"VOQ16A", "4161"}, {"VOQ16A", "4096"}};

// The canonical spelling of a model name or code, or an empty text.
juce::String knownModel(const juce::String& value) {
  // Names match in any case, so "voq02a" gives "VOQ02A". A code must match exactly and comes back
  // as the code, "577", not as the name.
  for (const auto& model : kModels) {
    if (value.equalsIgnoreCase(model[0])) return model[0];
    if (value == model[1]) return model[1];
  }
  return {};
}

bool applySimulate(const juce::String& value, ProgramOptions& options, juce::String& error) {
  if (value.isEmpty() || value == "1") {
    options.simulate = true;
    return true;
  }
  if (value == "0") {
    options.simulate = false;
    return true;
  }
  const juce::String model = knownModel(value);
  if (model.isEmpty()) {
    error = "Unknown model \"" + value + "\" for --simulate (use VOQ02A, VOQ04A, VOQ08A or VOQ16A).";
    return false;
  }
  options.simulate = true;
  options.simulatedModel = model;
  return true;
}

}  // namespace

std::optional<ProgramOptions> parseProgramOptions(const juce::StringArray& arguments,
                                                  const char* simulateVariable, juce::String& error) {
  ProgramOptions options;
  // An unset variable is skipped, while one that is set but blank counts as an empty value, which
  // turns simulating on.
  if (simulateVariable && !applySimulate(textFromBytes(simulateVariable).trim(), options, error))
    return std::nullopt;
  for (const auto& argument : arguments) {
    if (argument == "--simulate") {
      options.simulate = true;
    } else if (argument.startsWith("--simulate=")) {
      if (!applySimulate(argument.fromFirstOccurrenceOf("=", false, false), options, error))
        return std::nullopt;
      options.simulate = true;
    } else if (argument.isNotEmpty() && !argument.startsWith("-psn")) {
      error = "Unknown option \"" + argument + "\". Usage: [--simulate[=MODEL]]";
      return std::nullopt;
    }
  }
  return options;
}

std::optional<ProgramOptions> programOptionsFromEnvironment(const juce::String& commandLine,
                                                            juce::String& error) {
  juce::StringArray arguments;
  arguments.addTokens(commandLine, true);
  arguments.removeEmptyStrings();
  return parseProgramOptions(arguments, std::getenv("VOQ_SIMULATE"), error);
}

}  // namespace ui
