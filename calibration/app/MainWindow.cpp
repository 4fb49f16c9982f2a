/*
 * Takes the window from construction to its visible state and unwinds it in the destructor.
 * startUp has the delegate connect and read before any page exists, then sets the resize limits
 * and places the window within them. The opening position comes from boundsAtStart, which works
 * only on the values passed to it. Stored bounds travel through the global preferences, and both
 * reading and writing them are skipped when none are installed.
 */
#include "MainWindow.h"

#include "CALGuiState.h"
#include "CALMenuBar.h"
#include "CALPreferences.h"
#include "CALProgramState.h"
#include "CALStartUpSequence.h"
#include "CalibrateLayoutComponent.h"
#include "MainComponent.h"
#include "playrec.h"

namespace {

// How far a restored window's top-left corner stays from the display's right
// and bottom edges.
constexpr int keepOnDisplay = 250;

// The primary display's usable area; the largest stored size when there is
// none.
juce::Rectangle<int> primaryUserArea() {
  const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
  return display ? display->userArea
                 : juce::Rectangle<int>(CalibrationToolApplication::MainWindow::largestStoredWidth,
                                        CalibrationToolApplication::MainWindow::largestStoredHeight);
}

}  // namespace

CalibrationToolApplication::MainWindow::MainWindow(const juce::String& title,
                                                   juce::ApplicationCommandManager& commands)
    : ProgramWindow(title, juce::Colour(0xffd3d3d3)), commandManager(commands) {
  juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
  addKeyListener(commandManager.getKeyMappings());
  delegate.setMainWindow(this);
}

CalibrationToolApplication::MainWindow::~MainWindow() {
  if (auto* preferences = ::getPreferences()) {
    preferences->setValue(CALPreferences::lastWindowWidthKey, getWidth());
    preferences->setValue(CALPreferences::lastWindowHeightKey, getHeight());
    preferences->setValue(CALPreferences::lastWindowXKey, getX());
    preferences->setValue(CALPreferences::lastWindowYKey, getY());
  }
  removeKeyListener(commandManager.getKeyMappings());
  delegate.forgetMainWindow(this);
  // The pages hold the controller; they go first.
  clearContentComponent();
  // The default look-and-feel is a member about to be destroyed, so JUCE must stop referring to it
  // first.
  juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

MainComponent* CalibrationToolApplication::MainWindow::getMainComponent() const {
  // Null until startUp has set the content.
  return dynamic_cast<MainComponent*>(getContentComponent());
}

void CalibrationToolApplication::MainWindow::startUp() {
  playrec_init();
  const int modelCode = CALStartUpSequence(delegate).connect();
  delegate.useModel(modelCode);
  delegate.readFromVOQ();

  // Built only after the read, because its constructor already fills the preset combo from the
  // delegate's working copy.
  auto* main = new MainComponent(delegate);
  setContentOwned(main, true);
  delegate.initCalLibrary(nullptr, 0, 1);
  // Reaches the new component's delegateChanged, which refills the preset combo.
  delegate.notifyListeners(CALDelegate::mixerChanged);

  setResizable(true, true);
  // The minimum width comes from the Tuning page, so the component must exist by now; the limits
  // must be set before placeOnDisplay, which applies them.
  setResizeLimits(main->getTuningPage().minimumWidth(),
                  minimumHeight + getLookAndFeel().getDefaultMenuBarHeight(), largestSize, largestSize);
  placeOnDisplay();
  updateWindowTitle(*this, delegate.connected());
  restoreGuiState(delegate, delegate.liveState().gui);
  setVisible(true);
}

juce::Rectangle<int> CalibrationToolApplication::MainWindow::boundsAtStart(const StoredWindowBounds& stored,
                                                                           juce::Rectangle<int> area,
                                                                           int windowHeight) {
  // One missing value is enough to discard the other three and centre the window.
  if (stored.width == -1 || stored.height == -1 || stored.x == -1 || stored.y == -1) {
    const int width = juce::jmin(area.getWidth(), largestStoredWidth);
    const int height = juce::jmin(windowHeight, area.getHeight(), largestStoredHeight);
    return area.withSizeKeepingCentre(width, height);
  }
  // At least 250 pixels remain between the corner and the far edges: on an area from 0 to 1920, a
  // stored x of 3000 becomes 1670 and one of -50 becomes 0. On an area narrower than 250 the left
  // edge wins.
  const int x = juce::jmax(area.getX(), juce::jmin(stored.x, area.getRight() - keepOnDisplay));
  const int y = juce::jmax(area.getY(), juce::jmin(stored.y, area.getBottom() - keepOnDisplay));
  return {x, y, juce::jmin(stored.width, area.getWidth(), largestStoredWidth),
          juce::jmin(stored.height, area.getHeight(), largestStoredHeight)};
}

void CalibrationToolApplication::MainWindow::placeOnDisplay() {
  // Starts with -1 throughout, so without preferences the window opens as it does the first time.
  StoredWindowBounds stored;
  if (const auto* preferences = ::getPreferences()) {
    stored.width = preferences->getIntValue(CALPreferences::lastWindowWidthKey, -1);
    stored.height = preferences->getIntValue(CALPreferences::lastWindowHeightKey, -1);
    stored.x = preferences->getIntValue(CALPreferences::lastWindowXKey, -1);
    stored.y = preferences->getIntValue(CALPreferences::lastWindowYKey, -1);
  }
  // Within the limits, which a window manager would apply once the window
  // is on the screen.
  setBoundsConstrained(boundsAtStart(stored, primaryUserArea(), getHeight()));
}
