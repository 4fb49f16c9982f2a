// A box whose window another X client destroys ends as Escape ends it, with
// the result Escape gives; a progress window as its Cancel ends it. One
// that Escape cannot end (a question without an Escape answer, a task
// without Cancel) shows again in a new window, in front of the window it
// blocks, and waits for its answer or its task's end.

#include "ui/box_windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "testsupport/gui.h"
#include "testsupport/real_dialogs.h"
#include "testsupport/user_input.h"
#include "testsupport/user_steps.h"
#include "testsupport/window_stacking.h"
#include "ui/services.h"
#include "ui/x_event_delivery.h"

namespace {

const juce::KeyPress escapeKey(juce::KeyPress::escapeKey);
const juce::KeyPress returnKey(juce::KeyPress::returnKey);

// The framework's own windows, the program's main window behind them, and
// the programs' wiring of a destroyed window to its box.
class DestroyedBox : public ::testing::Test {
 protected:
  DestroyedBox() {
    delivery.watchOtherWindows(ui::boxWindowDestroyed);
    main.setBounds(100, 100, 600, 400);
    main.setVisible(true);
  }

  testsupport::RealDialogs ownWindows{juce::StringArray()};
  ui::XEventDelivery delivery;
  juce::DocumentWindow main{"Main", juce::Colours::grey, 0};
  testsupport::UserInput input;
};

struct AlertCase {
  const char* label;
  std::vector<ui::Button> buttons;
  int result;
};

void PrintTo(const AlertCase& c, std::ostream* os) { *os << c.label; }

class DestroyedAlert : public DestroyedBox, public ::testing::WithParamInterface<AlertCase> {};

TEST_P(DestroyedAlert, EndsWithTheResultOfEscape) {
  const ui::Alert alert{ui::Icon::question, "Box", "Destroyed from outside.", GetParam().buttons};
  int result = -1;
  juce::Component::SafePointer<juce::Component> box;
  testsupport::UserSteps steps;
  steps.then("", {}, [&] { result = ui::ask(alert); })
      .then(
          "the alert", [&] { return (box = testsupport::boxUp("Box")) != nullptr; },
          [&] { EXPECT_TRUE(input.destroyWindow(*box)); })
      .then("no box up", [] { return testsupport::boxesEnded(); }, {});
  EXPECT_TRUE(steps.run());
  EXPECT_EQ(result, GetParam().result);
}

const AlertCase alertCases[] = {
    // A question whose first button declines, by Escape too, and whose
    // second, result 0, acts.
    {"EscapeOnTheFirstButton", {{"Decline", 1, {returnKey, escapeKey}}, {"Act", 0, {}}}, 1},
    {"Cancel", {{"Continue", 1, {returnKey}}, {"Cancel", 7, {escapeKey}}}, 7},
};

INSTANTIATE_TEST_SUITE_P(Alerts, DestroyedAlert, ::testing::ValuesIn(alertCases),
                         [](const ::testing::TestParamInfo<AlertCase>& info) { return info.param.label; });

// A task that runs until it is released or told to stop.
class HeldTask final : public ui::ProgressTask {
 public:
  explicit HeldTask(bool hasCancelButton) : ProgressTask("Held", true, hasCancelButton, 10000) {}
  void run() override {
    while (!released && !threadShouldExit()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ranToItsEnd = released.load();
  }
  std::atomic<bool> released{false}, ranToItsEnd{false};
};

TEST_F(DestroyedBox, AProgressWindowEndsAsItsCancelEndsIt) {
  HeldTask task(true);
  bool finished = true;
  juce::Component::SafePointer<juce::Component> box;
  testsupport::UserSteps steps;
  steps.then("", {}, [&] { finished = task.runThread(); })
      .then(
          "the progress window", [&] { return (box = testsupport::boxUp("Held")) != nullptr; },
          [&] { EXPECT_TRUE(input.destroyWindow(*box)); })
      .then("no box up", [] { return testsupport::boxesEnded(); }, {});
  EXPECT_TRUE(steps.run());
  EXPECT_FALSE(finished);
  EXPECT_FALSE(task.ranToItsEnd) << "the task was told to stop";
}

// One that Escape cannot end shows again and waits: a question for a click
// on one of its buttons, a progress window for its task's end.
TEST_F(DestroyedBox, OneThatEscapeCannotEndShowsAgainAndWaits) {
  HeldTask task(false);
  struct Case {
    const char* title;
    std::function<int()> show;
    std::function<void(juce::Component& box)> end;
  };
  const Case cases[] = {
      {"Box",
       [] {
         return ui::ask(
             {ui::Icon::question, "Box", "Destroyed from outside.", {{"Yes", 1, {}}, {"No", 0, {}}}});
       },
       [](juce::Component& box) {
         auto* yes = testsupport::buttonIn(box, "Yes");
         ASSERT_NE(yes, nullptr);
         EXPECT_TRUE(testsupport::UserInput::clickOnScreen(*yes));
       }},
      {"Held", [&] { return task.runThread() ? 1 : 0; }, [&](juce::Component&) { task.released = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    int result = -1;
    juce::Component::SafePointer<juce::Component> box;
    void* destroyed = nullptr;
    testsupport::UserSteps steps;
    steps.then("", {}, [&] { result = c.show(); })
        .then(
            "the box", [&] { return (box = testsupport::boxUp(c.title)) != nullptr; },
            [&] {
              destroyed = box->getPeer()->getNativeHandle();
              EXPECT_TRUE(input.destroyWindow(*box));
            })
        .then(
            "the box in a new window, in front",
            [&] {
              return box != nullptr && box->getPeer() != nullptr &&
                     box->getPeer()->getNativeHandle() != destroyed && testsupport::shownAbove(*box, main);
            },
            [&] { c.end(*box); })
        .then("no box up", [] { return testsupport::boxesEnded(); }, {});
    EXPECT_TRUE(steps.run());
    EXPECT_EQ(result, 1) << "the first button, or the task run to its end";
  }
  EXPECT_TRUE(task.ranToItsEnd);
}

}  // namespace
