#include "CalibrationToolApplication.h"

#include "sim/box.h"
#include "ui/program_options.h"
#include "ui/snapshot.h"

CalibrationToolApplication::CalibrationToolApplication() = default;
CalibrationToolApplication::~CalibrationToolApplication() = default;

void CalibrationToolApplication::initialise(const juce::String& commandLine) {
  juce::String error;
  const auto options = ui::programOptionsFromEnvironment(commandLine, error);
  if (!options) {
    std::fprintf(stderr, "Error: %s\n", error.toRawUTF8());
    setApplicationReturnValue(2);
    quit();
    return;
  }
  if (options->simulate) sim::installSimulatedBox(options->simulatedModel.toStdString());
  mainWindow = std::make_unique<MainWindow>(getApplicationName());
  ui::snapshotAndQuitIfAsked(*mainWindow);
}

void CalibrationToolApplication::shutdown() { mainWindow.reset(); }

CalibrationToolApplication::MainWindow::MainWindow(const juce::String& title)
    : DocumentWindow(title, juce::Colour(0xffd3d3d3), DocumentWindow::allButtons) {
  setUsingNativeTitleBar(true);
  setResizable(true, false);
  centreWithSize(800, 600);
  setVisible(true);
}

void CalibrationToolApplication::MainWindow::closeButtonPressed() {
  juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
