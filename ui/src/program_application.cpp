#include "ui/program_application.h"

#include <cstdio>

#include "sim/box.h"
#include "ui/program_options.h"
#include "ui/snapshot.h"

namespace ui {

void ProgramApplication::initialise(const juce::String& commandLine) {
  juce::String error;
  const auto options = programOptionsFromEnvironment(commandLine, error);
  if (!options) {
    std::fprintf(stderr, "Error: %s\n", error.toRawUTF8());
    setApplicationReturnValue(2);
    quit();
    return;
  }
  if (options->simulate) {
    if (sim::Box* box = sim::installSimulatedBox(options->simulatedModel.toStdString()))
      installSimulators(*box);
  }
  snapshotAndQuitIfAsked(startProgram());
}

void ProgramWindow::closeButtonPressed() { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

}  // namespace ui
