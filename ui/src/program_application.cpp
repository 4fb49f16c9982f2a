#include "ui/program_application.h"

#include <cstdio>

#include "sim/box.h"
#include "ui/instance_lock.h"
#include "ui/program_options.h"
#include "ui/snapshot.h"
#include "ui/x_event_delivery.h"

namespace ui {

ProgramApplication::ProgramApplication() = default;
ProgramApplication::~ProgramApplication() = default;

void ProgramApplication::initialise(const juce::String& commandLine) {
  juce::String error;
  const auto options = programOptionsFromEnvironment(commandLine, error);
  if (!options) {
    std::fprintf(stderr, "Error: %s\n", error.toRawUTF8());
    setApplicationReturnValue(2);
    quit();
    return;
  }
  if (!takeInstanceLock(commandLine)) {
    quit();
    return;
  }
  if (options->simulate) {
    if (sim::Box* box = sim::installSimulatedBox(options->simulatedModel.toStdString()))
      installSimulators(*box);
  }
  xEventDelivery_ = std::make_unique<XEventDelivery>();
  juce::Component& window = startProgram();
  mainWindow_ = &window;
  snapshotAndQuitIfAsked(window);
}

bool ProgramApplication::takeInstanceLock(const juce::String& commandLine) {
  if (!oneInstancePerUser()) return true;
  instanceLock_ = std::make_unique<InstanceLock>(
      getApplicationName(), [this](const juce::String& line) { anotherInstanceStarted(line); });
  if (!instanceLock_->heldElsewhere()) return true;
  const auto name = getApplicationName();
  if (instanceLock_->handOver(commandLine))
    std::fprintf(stderr, "%s is already running: its window comes to the front, and this start quits.\n",
                 name.toRawUTF8());
  else
    std::fprintf(stderr, "%s is already running but does not answer: this start quits.\n", name.toRawUTF8());
  instanceLock_.reset();
  return false;
}

void ProgramApplication::anotherInstanceStarted(const juce::String&) {
  if (mainWindow_ == nullptr) {
    // Still starting: the start-up's question comes to the front.
    juce::ModalComponentManager::getInstance()->bringModalComponentsToFront();
    return;
  }
  if (auto* peer = mainWindow_->getPeer()) peer->setMinimised(false);
  mainWindow_->toFront(true);
}

void ProgramWindow::closeButtonPressed() { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

}  // namespace ui
