// The first click after a progress window or an alert closes reaches its
// target, with a window manager running as on a user's desktop and the
// program's own dialogs: one click of the X server's pointer on "File"
// opens its menu, which stays open.

#include "first_run_fixture.h"
#include "testsupport/real_dialogs.h"
#include "testsupport/window_manager.h"

namespace first_run {
namespace {

class FirstClick : public FirstRun {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::WindowManagerScope::runs())
        << "no window manager: openbox (scripts/setup) did not start";
    // Two loudspeakers keep the measurement's processing short.
    start("--simulate=VOQ02A");
  }

  // One click on "File" with the X server's pointer, and nothing else.
  void expectFileMenuOpensAtFirstClick() {
    ASSERT_TRUE(testsupport::pumpMessagesUntil(
        [] { return juce::Component::getNumCurrentlyModalComponents() == 0; }, patienceMs));
    EXPECT_TRUE(testsupport::UserInput::menuOpensAtOneClick(menuBar(), "File"));
  }

  // Clicks the button with the X server's pointer and waits until what it
  // started has ended.
  void clickAndWait(juce::Button& button, const std::function<bool()>& ended) {
    ASSERT_TRUE(testsupport::UserInput::clickOnScreen(button));
    ASSERT_TRUE(testsupport::pumpMessagesUntil(ended, 4 * patienceMs));
  }

  testsupport::WindowManagerScope windowManager;
};

TEST_F(FirstClick, AtStart) { expectFileMenuOpensAtFirstClick(); }

TEST_F(FirstClick, AfterTheTestSweepsProgressWindow) {
  const testsupport::RealDialogs dialogs({});
  auto& page = measurementPage();
  auto* testSweep = findWidget<juce::TextButton>(page, "test sweep");
  auto* peak = findWidget<juce::Label>(page, "peak label", 0);
  ASSERT_NE(testSweep, nullptr);
  ASSERT_NE(peak, nullptr);
  clickAndWait(*testSweep, [&] { return peak->getText().matchesWildcard("Peak: -*.? dBfs", false); });
  expectFileMenuOpensAtFirstClick();
}

// One position: the question before it and the progress windows of the
// recording and of the processing.
TEST_F(FirstClick, AfterMeasuringOnePosition) {
  auto& page = measurementPage();
  auto* positions = findWidget<juce::ComboBox>(page, "measurement positions combo box");
  ASSERT_NE(positions, nullptr);
  ASSERT_TRUE(input.chooseComboItem(*positions, "Custom"));
  auto* count = findWidget<juce::Label>(page, "Number of microphone positions");
  ASSERT_NE(count, nullptr);
  ASSERT_TRUE(input.typeInto(*count, "1"));
  ASSERT_TRUE(testsupport::pumpMessagesUntil([] { return programState().live.measurement.nchan_mic == 1; },
                                             patienceMs));

  const testsupport::RealDialogs dialogs({"Continue"});
  auto* measure = findWidget<juce::TextButton>(page, "new measurement button");
  ASSERT_NE(measure, nullptr);
  auto* peak = findWidget<juce::Label>(page, "peak label", 1);
  ASSERT_NE(peak, nullptr);
  clickAndWait(*measure, [&] { return peak->getText().matchesWildcard("Peak: -*.? dBfs", false); });
  EXPECT_EQ(dialogs.answered(), 1);
  expectFileMenuOpensAtFirstClick();
}

// The question before a measurement, cancelled.
TEST_F(FirstClick, AfterAnAlert) {
  const testsupport::RealDialogs dialogs({"Cancel"});
  auto* measure = findWidget<juce::TextButton>(measurementPage(), "new measurement button");
  ASSERT_NE(measure, nullptr);
  clickAndWait(*measure, [&] { return dialogs.answered() == 1; });
  expectFileMenuOpensAtFirstClick();
}

}  // namespace
}  // namespace first_run
