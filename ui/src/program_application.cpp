#include "ui/program_application.h"

#include <cstdio>

#include "frame_extents.h"
#include "program_warnings.h"
#include "sim/box.h"
#include "ui/box_windows.h"
#include "ui/instance_lock.h"
#include "ui/preferences_file.h"
#include "ui/program_options.h"
#include "ui/services.h"
#include "ui/snapshot.h"
#include "ui/x_event_delivery.h"

namespace ui {

namespace {

// A window of the program's own is on the screen: the main window, or a
// question, chooser or progress window of the start-up.
bool windowOnScreen() {
  auto& desktop = juce::Desktop::getInstance();
  for (int i = 0; i < desktop.getNumComponents(); ++i)
    if (desktop.getComponent(i)->isShowing()) return true;
  return false;
}

}  // namespace

ProgramApplication::ProgramApplication() : warnings_(std::make_shared<ProgramWarnings>()) {}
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
  // From the first window on, a second start's warning among them.
  xEventDelivery_ = std::make_unique<XEventDelivery>();
  xEventDelivery_->watchOtherWindows(boxWindowDestroyed);
  if (!takeInstanceLock(commandLine)) {
    quit();
    return;
  }
  if (options->simulate) {
    if (sim::Box* box = sim::installSimulatedBox(options->simulatedModel.toStdString()))
      installSimulators(*box);
  }
  juce::Component& window = startProgram();
  mainWindow_ = &window;
  watchMainWindow();
  warnings_->showFromNowOn();
  snapshotAndQuitIfAsked(window);
}

void ProgramApplication::warnOnceStarted(const juce::String& message) {
  if (!message.isEmpty()) warnings_->add(message);
}

void ProgramApplication::warnOfPreferences(PreferencesFile& preferences) {
  warnOnceStarted(preferences.warning());
  // A warning from another thread reaches the message thread later, maybe
  // after the program's end.
  preferences.onLaterWarning = [warnings =
                                    std::weak_ptr<ProgramWarnings>(warnings_)](const juce::String& message) {
    const auto add = [warnings, message] {
      if (const auto alive = warnings.lock()) alive->add(message);
    };
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
      add();
    else
      juce::MessageManager::callAsync(add);
  };
}

void ProgramApplication::systemRequestedQuit() {
  // While a question, chooser or progress window is up (the quit question
  // among them), a request to quit asks nothing more: the box comes to the
  // front.
  if (askingToQuit_ || boxWindowUp()) {
    bringBoxesToFront();
    return;
  }
  bool mayEnd = false;
  {
    const juce::ScopedValueSetter<bool> asking(askingToQuit_, true);
    mayEnd = mayQuit();
  }
  if (!mayEnd) return;
  // What comes now, in the program's end, goes to standard error alone.
  warnings_->showNoMore();
  endProgram();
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
  showInNewWindow(*mainWindow_);
  watchMainWindow();
  showMainWindow();
  // Quit would ask nothing: the program ends as Quit ends it. A question or
  // a task already up keeps it running, with its window.
  if (juce::Component::getNumCurrentlyModalComponents() == 0 && !holdsUnsavedWork()) systemRequestedQuit();
}

void ProgramApplication::showMainWindow() {
  juce::Component* window = mainWindow_.getComponent();
  if (window == nullptr) return;
  window->setVisible(true);
  if (auto* peer = window->getPeer()) peer->setMinimised(false);
  // Never above a box that blocks it.
  if (boxWindowUp())
    bringBoxesToFront();
  else
    window->toFront(true);
}

bool ProgramApplication::takeInstanceLock(const juce::String& commandLine) {
  if (!oneInstancePerUser()) return true;
  // The later start hears an answer only from a program on the screen.
  instanceLock_ = std::make_unique<InstanceLock>(getApplicationName(), [this](const juce::String& line) {
    anotherInstanceStarted(line);
    return windowOnScreen();
  });
  const auto name = getApplicationName();
  if (instanceLock_->failure().isNotEmpty()) {
    const juce::String consequence =
        name + " runs without it: another start of " + name + " runs as a second instance beside this one.";
    std::fprintf(stderr, "Warning: the single-instance lock could not be taken (%s): %s\n",
                 instanceLock_->failure().toRawUTF8(), consequence.toRawUTF8());
    warnOnceStarted("The single-instance lock could not be taken:\n" + instanceLock_->failure() + "\n\n" +
                    consequence);
  }
  if (!instanceLock_->heldElsewhere()) return true;
  if (instanceLock_->handOver(commandLine)) {
    std::fprintf(stderr, "%s is already running: its window comes to the front, and this start quits.\n",
                 name.toRawUTF8());
  } else {
    // Started from the desktop, nobody reads standard error.
    const pid_t holder = instanceLock_->holder();
    const juce::String said = name + " is already running" +
                              (holder > 0 ? " as process " + juce::String(holder) : juce::String()) +
                              " but does not answer: this start quits.";
    std::fprintf(stderr, "%s\n", said.toRawUTF8());
    showMessage(Icon::warning, "Warning", said);
  }
  instanceLock_.reset();
  return false;
}

void ProgramApplication::anotherInstanceStarted(const juce::String&) {
  if (mainWindow_ == nullptr) {
    // Still starting: the start-up's question comes to the front.
    bringBoxesToFront();
    return;
  }
  showMainWindow();
}

ProgramWindow::ProgramWindow(const juce::String& title, juce::Colour background)
    : DocumentWindow(title, background, allButtons, false) {
  setUsingNativeTitleBar(true);
}

void ProgramWindow::setVisible(bool shouldBeVisible) {
  // Its first native window is made with everything set so far.
  if (shouldBeVisible && !isOnDesktop()) {
    addToDesktop();
    fitWithItsFrame();
  }
  DocumentWindow::setVisible(shouldBeVisible);
}

void ProgramWindow::fitWithItsFrame() {
  const auto& displays = juce::Desktop::getInstance().getDisplays();
  const auto* display = displays.getDisplayForRect(getBounds());
  if (display == nullptr) display = displays.getPrimaryDisplay();
  if (display == nullptr || getPeer() == nullptr) return;
  const auto frame = frameExtents(getPeer()->getNativeHandle());
  const auto logical = [display](int pixels) { return juce::roundToInt(pixels / display->scale); };
  const auto area = juce::BorderSize<int>(logical(frame.getTop()), logical(frame.getLeft()),
                                          logical(frame.getBottom()), logical(frame.getRight()))
                        .subtractedFrom(display->userArea);
  const auto* limits = getConstrainer();
  const int width =
      juce::jmax(limits != nullptr ? limits->getMinimumWidth() : 0, juce::jmin(getWidth(), area.getWidth()));
  const int height = juce::jmax(limits != nullptr ? limits->getMinimumHeight() : 0,
                                juce::jmin(getHeight(), area.getHeight()));
  // Where it was centred, as far as the area lets it.
  const int x = juce::jlimit(area.getX(), juce::jmax(area.getX(), area.getRight() - width),
                             getX() + (getWidth() - width) / 2);
  const int y = juce::jlimit(area.getY(), juce::jmax(area.getY(), area.getBottom() - height),
                             getY() + (getHeight() - height) / 2);
  setBounds(x, y, width, height);
}

void ProgramWindow::closeButtonPressed() { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

}  // namespace ui
