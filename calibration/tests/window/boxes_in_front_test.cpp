// The program's own boxes as a new user meets them: the overwrite question
// of a second Measure, and the Open chooser. Under a window manager, a click
// on the main window's close button while one is up asks nothing more, and
// the box stays in front of the main window, the one box up, whatever raises
// that window. A box whose window another X client destroys ends as Cancel
// does, and the program goes on.

#include "first_run_fixture.h"
#include "testsupport/real_dialogs.h"
#include "testsupport/user_steps.h"
#include "testsupport/window_manager.h"

namespace first_run {
namespace {

class BoxesInFront;

struct BoxCase {
  const char* label;
  bool measuresFirst;  // one measurement, not saved, before the box
  std::function<void(BoxesInFront&)> open;
  std::function<juce::Component*()> up;
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.label; }

class BoxesInFront : public FirstRun, public ::testing::WithParamInterface<BoxCase> {
 public:
  void clickMeasure() {
    auto* measure = findWidget<juce::TextButton>(measurementPage(), "new measurement button");
    ASSERT_NE(measure, nullptr);
    EXPECT_TRUE(testsupport::UserInput::clickOnScreen(*measure));
  }
  void pressCtrlO() {
    EXPECT_TRUE(input.pressOnKeyboard(window(), juce::KeyPress('o', juce::ModifierKeys::commandModifier, 0)));
  }

 protected:
  void SetUp() override {
    // Two loudspeakers keep the measurement short.
    start("--simulate=VOQ02A");
    if (GetParam().measuresFirst) measureOnce();
  }

  // Measurement Positions › Custom, count 1, Measure › Continue.
  void measureOnce() {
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
    clickMeasure();
    ASSERT_TRUE(testsupport::pumpMessagesUntil(
        [&] { return !programState().measurementData.empty() && testsupport::boxesEnded(); },
        4 * patienceMs));
    ASSERT_EQ(dialogs.answered(), 1);
    measured = programState().measurementData;
  }

  // The box is the only one up, in front of the main window, with the
  // keyboard focus.
  bool waitAloneInFront(juce::Component* box) { return testsupport::waitAloneInFront(box, window()); }

  // What the box left: the measurement as it was, and the program running.
  void expectUnchanged() {
    EXPECT_EQ(app->quitRequests, 0);
    EXPECT_TRUE(programState().measurementData == measured) << "the measurement is kept";
  }

  std::vector<float> measured;
};

class BoxesInFrontUnderAWindowManager : public BoxesInFront {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::WindowManagerScope::runs())
        << "no window manager: openbox (scripts/setup) did not start";
    BoxesInFront::SetUp();
  }
  testsupport::WindowManagerScope windowManager;
};

TEST_P(BoxesInFrontUnderAWindowManager, AQuitRequestAsksNothingAndTheBoxStaysAloneInFront) {
  const BoxCase& c = GetParam();
  const testsupport::RealDialogs ownWindows({});
  juce::Component::SafePointer<juce::Component> box;
  testsupport::UserSteps steps;
  steps.then("", {}, [&] { c.open(*this); })
      .then(
          c.label, [&] { return (box = c.up()) != nullptr; },
          [&] {
            EXPECT_TRUE(waitAloneInFront(box));
            EXPECT_TRUE(testsupport::UserInput::clickCloseButtonOnScreen(window()));
            testsupport::letReact();
          })
      .then("", {},
            [&] {
              EXPECT_TRUE(waitAloneInFront(box)) << "after the close button";
              EXPECT_TRUE(testsupport::UserInput::clickOnScreen(mainComponent()));
              testsupport::letReact();
            })
      .then("", {},
            [&] {
              EXPECT_TRUE(waitAloneInFront(box)) << "after a click on the main window";
              auto* cancel = testsupport::buttonIn(*box, "Cancel");
              ASSERT_NE(cancel, nullptr);
              EXPECT_TRUE(testsupport::UserInput::clickOnScreen(*cancel));
            })
      .then("no box up", [] { return testsupport::boxesEnded(); }, {});
  EXPECT_TRUE(steps.run());
  expectUnchanged();

  // With no box up the close button asks the quit question for an unsaved
  // measurement, and ends the program without one.
  testsupport::UserSteps quitting;
  quitting.then("", {}, [&] { EXPECT_TRUE(testsupport::UserInput::clickCloseButtonOnScreen(window())); })
      .then(
          "the quit question or the end",
          [&] {
            return (box = testsupport::boxUp("Do you want to save the changes you made?")) ||
                   app->quitRequests;
          },
          [&] {
            if (box == nullptr) return;
            auto* cancel = testsupport::buttonIn(*box, "Cancel");
            ASSERT_NE(cancel, nullptr);
            EXPECT_TRUE(testsupport::UserInput::clickOnScreen(*cancel));
          })
      .then("no box up", [] { return testsupport::boxesEnded(); }, {});
  EXPECT_TRUE(quitting.run());
  EXPECT_EQ(app->quitRequests, c.measuresFirst ? 0 : 1);
}

TEST_P(BoxesInFront, ItsWindowDestroyedEndsItAsCancelDoes) {
  const BoxCase& c = GetParam();
  const testsupport::RealDialogs ownWindows({});
  juce::Component::SafePointer<juce::Component> box;
  const auto up = [&] { return (box = c.up()) != nullptr; };
  testsupport::UserSteps steps;
  steps.then("", {}, [&] { c.open(*this); })
      .then(c.label, up, [&] { EXPECT_TRUE(input.destroyWindow(*box)); })
      .then(
          "the box ended", [] { return testsupport::boxesEnded(); }, [&] { c.open(*this); })
      .then("the box again", up,
            [&] {
              auto* cancel = testsupport::buttonIn(*box, "Cancel");
              ASSERT_NE(cancel, nullptr);
              EXPECT_TRUE(testsupport::UserInput::clickOnScreen(*cancel));
            })
      .then("no box up", [] { return testsupport::boxesEnded(); }, {});
  EXPECT_TRUE(steps.run());
  expectUnchanged();
}

const BoxCase boxCases[] = {
    // "Are you sure you want to overwrite existing measurement?", the first
    // box of a second Measure.
    {"OverwriteQuestion", true, [](BoxesInFront& test) { test.clickMeasure(); },
     [] { return testsupport::boxUp("Measuring"); }},
    {"OpenChooser", false, [](BoxesInFront& test) { test.pressCtrlO(); },
     [] { return testsupport::boxUp("Please select measurement data..."); }},
};

const auto boxLabel = [](const ::testing::TestParamInfo<BoxCase>& info) {
  return std::string(info.param.label);
};
INSTANTIATE_TEST_SUITE_P(Boxes, BoxesInFront, ::testing::ValuesIn(boxCases), boxLabel);
INSTANTIATE_TEST_SUITE_P(Boxes, BoxesInFrontUnderAWindowManager, ::testing::ValuesIn(boxCases), boxLabel);

}  // namespace
}  // namespace first_run
