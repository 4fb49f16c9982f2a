// Where the main window opens, how small it may get, and that it keeps its
// bounds for the next start.

#include <gtest/gtest.h>

#include <optional>

#include "CALPreferences.h"
#include "CalibrateLayoutComponent.h"
#include "EQPaneComponent.h"
#include "calibration_fixture.h"
#include "testsupport/main_window_shown.h"
#include "testsupport/real_dialogs.h"
#include "testsupport/user_input.h"
#include "testsupport/window_manager.h"

namespace {

using Window = CalibrationToolApplication::MainWindow;

struct BoundsCase {
  const char* label;
  StoredWindowBounds stored;
  juce::Rectangle<int> display;
  int windowHeight;
  juce::Rectangle<int> expected;
};

class WindowBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(WindowBounds, FollowTheStoredValuesWithinTheDisplay) {
  const BoundsCase& c = GetParam();
  EXPECT_EQ(Window::boundsAtStart(c.stored, c.display, c.windowHeight), c.expected) << c.label;
}

const juce::Rectangle<int> fullHd{0, 0, 1920, 1080};
const juce::Rectangle<int> small{0, 0, 1280, 700};
const juce::Rectangle<int> offset{100, 50, 1600, 900};

INSTANTIATE_TEST_SUITE_P(
    Table, WindowBounds,
    ::testing::Values(
        // first start: min(width, 1402) x min(window, height, 877), centred
        BoundsCase{"first start", {}, fullHd, 744, {259, 168, 1402, 744}},
        BoundsCase{"first start, tall window", {}, fullHd, 900, {259, 101, 1402, 877}},
        BoundsCase{"first start, small display", {}, small, 744, {0, 0, 1280, 700}},
        BoundsCase{"one key never stored", {1200, 800, -1, 10}, fullHd, 744, {259, 168, 1402, 744}},
        // restored: at most 1402 x 877, top-left within the display less 250 px
        BoundsCase{"restored as stored", {1200, 800, 40, 30}, fullHd, 744, {40, 30, 1200, 800}},
        BoundsCase{"larger than the largest", {1800, 1000, 40, 30}, fullHd, 744, {40, 30, 1402, 877}},
        BoundsCase{"larger than the display", {1402, 877, 0, 0}, small, 744, {0, 0, 1280, 700}},
        BoundsCase{"far right and below", {1000, 750, 5000, 4000}, fullHd, 744, {1670, 830, 1000, 750}},
        BoundsCase{"left of and above", {1000, 750, -300, -200}, offset, 744, {100, 50, 1000, 750}},
        BoundsCase{"offset display", {1000, 750, 1700, 900}, offset, 744, {1450, 700, 1000, 750}}),
    [](const auto& info) {
      std::string name = info.param.label;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

using MainWindowSize = CalibrationApp;

TEST_F(MainWindowSize, IsLimitedByTheTuningPagesSmallestLayout) {
  start();
  auto* constrainer = window().getConstrainer();
  ASSERT_NE(constrainer, nullptr);
  auto& tuning = mainComponent().getTuningPage();
  // The gain and delay panel less its strip list (8 px each side), the
  // list's scroll bar, one strip and the pane's margin.
  const auto widths = tuning.getFullPane().getGainDelayWidths();
  EXPECT_EQ(widths.panel - widths.stripViewport, 16);
  EXPECT_EQ(widths.firstStrip, 528);
  EXPECT_EQ(tuning.fullPaneWidth(), 16 + 10 + 528 + 10);
  EXPECT_EQ(constrainer->getMinimumWidth(), 713 + 5 + 564);
  EXPECT_EQ(constrainer->getMinimumHeight(), 730 + window().getLookAndFeel().getDefaultMenuBarHeight());
  EXPECT_EQ(constrainer->getMaximumWidth(), 10000);
  EXPECT_TRUE(window().isResizable());
}

TEST_F(MainWindowSize, StoresItsBoundsWhenItGoesAndOpensThereAgain) {
  start();
  window().setBounds(120, 90, 1300, 800);
  stop();
  CALPreferences preferences("VOQ Calibration");
  EXPECT_EQ(preferences.getIntValue("lastWindowWidth"), 1300);
  EXPECT_EQ(preferences.getIntValue("lastWindowHeight"), 800);
  EXPECT_EQ(preferences.getIntValue("lastWindowX"), 120);
  EXPECT_EQ(preferences.getIntValue("lastWindowY"), 90);
  start();
  EXPECT_EQ(window().getBounds(), juce::Rectangle<int>(120, 90, 1300, 800));
}

// Under a window manager, which frames each new native window: the window
// opens where it was stored, comes back there when another X client
// destroys it, and stores that place, as the X server has it.
class MainWindowPlace : public CalibrationApp {
 protected:
  // Where the X server has the window, once a window manager has framed it.
  std::optional<juce::Point<int>> framedPlace() {
    auto* peer = window().getPeer();
    if (peer == nullptr) return std::nullopt;
    const auto native = reinterpret_cast<uintptr_t>(peer->getNativeHandle());
    int x = 0, y = 0;
    if (!testsupport::framedByAWindowManager(native) || !testsupport::windowOriginOnScreen(native, x, y))
      return std::nullopt;
    return juce::Point<int>(x, y);
  }
  // There on the X server, and the program has read it there: the window
  // manager's last move may reach the program after the server made it.
  ::testing::AssertionResult comesToRestAt(juce::Point<int> place) {
    if (testsupport::pumpMessagesUntil(
            [&] { return framedPlace() == place && window().getPosition() == place; }, patienceMs))
      return ::testing::AssertionSuccess();
    const auto at = framedPlace();
    return ::testing::AssertionFailure() << "the window is at " << (at ? at->toString() : "no place")
                                         << ", the program has it at " << window().getPosition().toString();
  }

  static constexpr int patienceMs = testsupport::UserInput::patienceMs;
  testsupport::WindowManagerScope windowManager;
};

TEST_F(MainWindowPlace, StaysWhereItWasStoredWhenShownInANewWindow) {
  ASSERT_TRUE(testsupport::WindowManagerScope::runs()) << "openbox (scripts/setup) did not start";
  const juce::Point<int> stored{120, 90};
  {
    CALPreferences preferences("VOQ Calibration");
    preferences.setValue(CALPreferences::lastWindowWidthKey, 1300);
    preferences.setValue(CALPreferences::lastWindowHeightKey, 800);
    preferences.setValue(CALPreferences::lastWindowXKey, stored.x);
    preferences.setValue(CALPreferences::lastWindowYKey, stored.y);
  }
  start();
  EXPECT_TRUE(comesToRestAt(stored)) << "at the start";

  // A change keeps the program running without its window.
  programState().live.dsp.gain_trim[0] = -3.0f;
  void* const destroyed = window().getPeer()->getNativeHandle();
  testsupport::UserInput input;
  ASSERT_TRUE(input.destroyWindow(window()));
  ASSERT_TRUE(testsupport::pumpMessagesUntil(
      [&] { return window().getPeer() != nullptr && window().getPeer()->getNativeHandle() != destroyed; },
      patienceMs))
      << "the window did not come back";
  EXPECT_TRUE(comesToRestAt(stored)) << "come back";

  stop();
  CALPreferences preferences("VOQ Calibration");
  EXPECT_EQ(juce::Point<int>(preferences.getIntValue("lastWindowX"), preferences.getIntValue("lastWindowY")),
            stored);
}

// The main window is shown once, built, where it stays; offline the
// start-up's questions come first, each alone.
class MainWindowAtStart : public CalibrationApp,
                          public ::testing::WithParamInterface<testsupport::StartCase> {};

TEST_P(MainWindowAtStart, IsShownOnceWhereItStays) {
  const testsupport::StartCase& c = GetParam();
  const testsupport::StartScreen screen(c);
  ASSERT_TRUE(screen.ready()) << "openbox (scripts/setup) did not start, or the screen kept its size";
  if (c.offline) box.setPresence(sim::Presence::Absent);
  testsupport::expectMainWindowShownOnce(
      [&]() -> juce::Component& {
        if (!c.offline) {
          start();
          return window();
        }
        // The two-output model asks for no loudspeaker setup.
        const testsupport::RealDialogs dialogs({"Continue Offline", "VOQ 2"});
        start();
        EXPECT_EQ(dialogs.answered(), 2);
        return window();
      },
      // Offline: the two questions, then "Processing Data...".
      c.offline ? 3 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, MainWindowAtStart, ::testing::ValuesIn(testsupport::startCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
