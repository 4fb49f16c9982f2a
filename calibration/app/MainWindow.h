#pragma once
// The one window of VOQ Calibration. It holds the controller, the
// look-and-feel and the tooltip window; its start-up operation connects to
// the box (or goes offline), has the controller read it, builds the main
// component and places the window. It stores its bounds when it goes.

#include "CALDelegate.h"
#include "CalibrationToolApplication.h"
#include "widgets/kestrova_look_and_feel.h"

class MainComponent;

// The window's bounds as the preferences hold them; -1 when never stored.
struct StoredWindowBounds {
  int width = -1;
  int height = -1;
  int x = -1;
  int y = -1;
};

class CalibrationToolApplication::MainWindow final : public ui::ProgramWindow {
 public:
  static constexpr int minimumHeight = 730;
  static constexpr int largestStoredWidth = 1402;
  static constexpr int largestStoredHeight = 877;
  static constexpr int largestSize = 10000;

  MainWindow(const juce::String& title, juce::ApplicationCommandManager& commands);
  ~MainWindow() override;

  // The start-up from the device connection on; called once, after the
  // commands are registered. Leaves the window visible.
  void startUp();

  // Where the window opens on a display with this user area: centred at the
  // largest size (at most this height) the first time, else where it was
  // stored, at most the largest size and pulled back onto the display.
  static juce::Rectangle<int> boundsAtStart(const StoredWindowBounds& stored, juce::Rectangle<int> userArea,
                                            int windowHeight);

  CALDelegate& getDelegate() { return delegate; }
  MainComponent* getMainComponent() const;

 private:
  void placeOnDisplay();

  juce::ApplicationCommandManager& commandManager;
  CALDelegate delegate;
  KESTROVALookAndFeel lookAndFeel;
  juce::TooltipWindow tooltipWindow{nullptr, 700};
};
