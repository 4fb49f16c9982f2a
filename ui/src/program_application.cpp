#include "ui/program_application.h"

#include <cstdio>
#include <utility>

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
  watchMainWindow();
  snapshotAndQuitIfAsked(window);
}

void ProgramApplication::systemRequestedQuit() {
  // The close button clicked again while the question is up asks nothing
  // more: the one question comes to the front.
  if (askingToQuit_) {
    juce::ModalComponentManager::getInstance()->bringModalComponentsToFront();
    return;
  }
  bool mayEnd = false;
  {
    const juce::ScopedValueSetter<bool> asking(askingToQuit_, true);
    mayEnd = mayQuit();
  }
  if (mayEnd) endProgram();
}

void ProgramApplication::watchMainWindow() {
  auto* peer = mainWindow_->getPeer();
  if (peer == nullptr) return;
  xEventDelivery_->watchWindow(peer->getNativeHandle(),
                               [this, handle = peer->getNativeHandle()] { mainWindowDestroyed(handle); });
}

void ProgramApplication::mainWindowDestroyed(void* handle) {
  if (mainWindow_ == nullptr || mainWindow_->getPeer() == nullptr) return;
  // The framework destroys a window of its own only with its peer: the
  // window has a new one, to be watched instead.
  if (mainWindow_->getPeer()->getNativeHandle() != handle) {
    watchMainWindow();
    return;
  }
  // Everything the window showed lives on in its components: a new native
  // window shows them again.
  mainWindow_->removeFromDesktop();
  showMainWindow();
  // Quit would ask nothing: the program ends as Quit ends it. A question or
  // a task already up keeps it running, with its window.
  if (juce::Component::getNumCurrentlyModalComponents() == 0 && !holdsUnsavedWork()) systemRequestedQuit();
}

void ProgramApplication::showMainWindow() {
  juce::Component* window = mainWindow_.getComponent();
  if (window == nullptr) return;
  if (!window->isOnDesktop()) {
    if (auto* topLevel = dynamic_cast<juce::TopLevelWindow*>(window))
      topLevel->addToDesktop();
    else
      window->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    watchMainWindow();
  }
  window->setVisible(true);
  if (auto* peer = window->getPeer()) peer->setMinimised(false);
  window->toFront(true);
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
  showMainWindow();
}

juce::ComponentPeer* ProgramWindow::createNewPeer(int styleFlags, void* nativeWindowToAttachTo) {
  placeBeforeFraming_ = getPosition();
  return DocumentWindow::createNewPeer(styleFlags, nativeWindowToAttachTo);
}

void ProgramWindow::visibilityChanged() {
  DocumentWindow::visibilityChanged();
  // Shown again, it is framed again.
  if (isVisible()) placeBeforeFraming_ = getPosition();
}

void ProgramWindow::moved() {
  DocumentWindow::moved();
  auto* peer = getPeer();
  // Until the window manager has framed the window, where the framework
  // reads it to be tells nothing.
  if (!placeBeforeFraming_ || peer == nullptr || !peer->getFrameSizeIfPresent()) return;
  const auto place = *std::exchange(placeBeforeFraming_, std::nullopt);
  if (getPosition() == place) return;
  // The window manager put it elsewhere (as a rule its frame where the
  // window was to be, and so the window one title bar lower): it goes
  // there, once the framework has taken the rest of the framing's events,
  // at each of which it reads where the window is, maybe before the window
  // manager has carried the move out.
  juce::MessageManager::callAsync([window = juce::Component::SafePointer<ProgramWindow>(this), place] {
    if (window != nullptr) window->setTopLeftPosition(place);
  });
}

void ProgramWindow::closeButtonPressed() { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

}  // namespace ui
