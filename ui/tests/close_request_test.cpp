// A window manager's close request (its close button, Alt+F4: WM_DELETE_WINDOW
// through the X server) ends every kind of box the services show as Escape
// ends it, with the result Escape gives, also while the user has turned to
// another program. A box that Escape does not end stays up and comes to the
// front; so does one that another box blocks, and the box above it comes to
// the front.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "testsupport/chooser_window.h"
#include "testsupport/real_dialogs.h"
#include "testsupport/scratch.h"
#include "testsupport/user_input.h"
#include "testsupport/user_steps.h"
#include "testsupport/window_stacking.h"
#include "ui/real_services.h"
#include "ui/services.h"
#include "ui/x_event_delivery.h"

// A namespace of its own: the file is compiled in a batch with others.
namespace close_request {
namespace {

const juce::KeyPress escapeKey(juce::KeyPress::escapeKey);
const juce::KeyPress returnKey(juce::KeyPress::returnKey);
constexpr const char* title = "Box";
// The result of a box that a close request leaves up.
constexpr int staysUp = -1;

// A task that runs until it is released or told to stop.
class HeldTask final : public ui::ProgressTask {
 public:
  explicit HeldTask(bool hasCancelButton) : ProgressTask(title, true, hasCancelButton, 10000) {}
  void run() override {
    while (!released && !threadShouldExit()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ranToItsEnd = released.load();
  }
  std::atomic<bool> released{false}, ranToItsEnd{false};
};

class CloseRequest;

struct BoxKind {
  const char* label;
  // Shows the box titled "Box" and hands back its answer.
  std::function<int(CloseRequest&)> show;
  // The answer a close request gives, as Escape does; staysUp for none.
  int answer;
  // What ends a box that stays up (a click on its button, its task's end),
  // and the answer that gives.
  std::function<void(CloseRequest&, juce::Component& box)> end = {};
  int answerAtTheEnd = 0;
};

void PrintTo(const BoxKind& c, std::ostream* os) { *os << c.label; }

// The real services' windows, a main window behind them, and the programs'
// delivery of the X events that wait in Xlib's queue.
class CloseRequest : public ::testing::TestWithParam<BoxKind> {
 public:
  HeldTask* task = nullptr;
  testsupport::UserInput input;

  static int ask(std::vector<ui::Button> buttons, juce::Component* content = nullptr) {
    return ui::ask({ui::Icon::question, title, "Asked.", std::move(buttons), content});
  }
  int runTask(bool hasCancelButton) {
    HeldTask held(hasCancelButton);
    task = &held;
    const bool finished = held.runThread();
    EXPECT_EQ(held.ranToItsEnd.load(), finished) << "a cancelled task is told to stop";
    task = nullptr;
    return finished ? 1 : 0;
  }
  void click(juce::Component& box, const juce::String& button) {
    auto* found = testsupport::buttonIn(box, button);
    ASSERT_NE(found, nullptr) << button;
    EXPECT_TRUE(testsupport::UserInput::clickOnScreen(*found));
  }

 protected:
  CloseRequest() {
    main.setBounds(100, 100, 600, 400);
    main.setVisible(true);
  }

  testsupport::RealDialogs ownWindows{juce::StringArray()};
  ui::XEventDelivery delivery;
  juce::DocumentWindow main{"Main", juce::Colours::grey, 0};
};

TEST_P(CloseRequest, EndsTheBoxAsEscapeDoes) {
  const BoxKind& c = GetParam();
  int result = staysUp;
  juce::Component::SafePointer<juce::Component> box;
  // The user turned to another program, then asks the box to close.
  std::unique_ptr<testsupport::OtherProgramInFront> other;
  // The steps run from the message loop, also while the one before runs it.
  bool asked = false;
  testsupport::UserSteps steps;
  steps.then("", {}, [&] { result = c.show(*this); })
      .then(
          "the box", [&] { return (box = testsupport::boxUp(title)) != nullptr; },
          [&] {
            other = std::make_unique<testsupport::OtherProgramInFront>();
            EXPECT_TRUE(
                testsupport::pumpMessagesUntil([&] { return box == nullptr || other->inFrontOf(*box); }));
            EXPECT_TRUE(input.closeWindow(*box));
            asked = true;
          });
  if (c.answer == staysUp)
    steps
        .then(
            "the box up, in front, with the keyboard focus",
            [&] { return asked && box != nullptr && other->behind(*box); },
            [&] {
              testsupport::letReact();
              ASSERT_NE(box, nullptr);
              EXPECT_EQ(result, staysUp);
              c.end(*this, *box);
            })
        .then("no box up", [] { return testsupport::boxesEnded(); }, {});
  else
    steps.then("no box up", [] { return testsupport::boxesEnded(); }, {});
  EXPECT_TRUE(steps.run());
  EXPECT_EQ(result, c.answer == staysUp ? c.answerAtTheEnd : c.answer);
}

const BoxKind boxKinds[] = {
    {"Message", [](CloseRequest&) { return (ui::showMessage(ui::Icon::info, title, "Told."), 0); }, 0},
    {"OkCancel", [](CloseRequest&) { return ui::askOkCancel(ui::Icon::info, title, "Sure?") ? 1 : 0; }, 0},
    {"YesNoCancel", [](CloseRequest&) { return ui::askYesNoCancel(ui::Icon::info, title, "Save?"); }, 0},
    // A question whose first button declines, by Escape too, and whose
    // second, result 0, acts.
    {"EscapeOnTheButtonThatDeclines",
     [](CloseRequest&) {
       return CloseRequest::ask({{"Decline", 1, {returnKey, escapeKey}}, {"Act", 0, {}}});
     },
     1},
    {"CancelBesideADisabledButton",
     [](CloseRequest&) {
       return CloseRequest::ask({{"Measure", 1, {}, false}, {"Cancel", 7, {escapeKey}}});
     },
     7},
    {"OptionWindow",
     [](CloseRequest&) {
       juce::ToggleButton option("Option");
       option.setSize(200, 24);
       return CloseRequest::ask({{"Continue", 1, {}}, {"Cancel", 0, {escapeKey}}}, &option);
     },
     0},
    // Every button acts: none answers Escape.
    {"NoEscapeAnswer",
     [](CloseRequest&) {
       return CloseRequest::ask({{"First", 1, {}}, {"Zero", 0, {}}, {"Third", 3, {}}});
     },
     staysUp, [](CloseRequest& test, juce::Component& box) { test.click(box, "Third"); }, 3},
    {"ProgressWindowWithCancel", [](CloseRequest& test) { return test.runTask(true); }, 0},
    {"ProgressWindowWithoutCancel", [](CloseRequest& test) { return test.runTask(false); }, staysUp,
     [](CloseRequest& test, juce::Component&) { test.task->released = true; }, 1},
};

INSTANTIATE_TEST_SUITE_P(Boxes, CloseRequest, ::testing::ValuesIn(boxKinds),
                         [](const ::testing::TestParamInfo<BoxKind>& info) { return info.param.label; });

// The framework's chooser window: a close request cancels it. Over its own
// question whether to overwrite a file, it cancels the question, and the
// chooser stays.
TEST_F(CloseRequest, TheChooserWindowAndItsOverwriteQuestionEndAsCancel) {
  testsupport::ScratchEnvironment scratch;
  const juce::File folder(scratch.path("files"));
  ASSERT_TRUE(folder.createDirectory());
  ASSERT_TRUE(folder.getChildFile("kept.voq").replaceWithText("kept"));
  const ui::FileRequest request{ui::FileRequest::Kind::save, title, folder, "*.voq", true};
  std::optional<juce::File> chosen = juce::File("/not/ended");
  juce::Component::SafePointer<juce::Component> chooser, question;
  testsupport::UserSteps steps;
  steps.then("", {}, [&] { chosen = ui::chooseInFrameworkWindow(request); })
      .then(
          "the chooser", [&] { return (chooser = testsupport::boxUp(title)) != nullptr; },
          [&] { EXPECT_TRUE(testsupport::ChooserWindow(*chooser).typeNameOnKeyboard("kept.voq")); })
      .then(
          "the overwrite question",
          [&] { return (question = testsupport::boxUp("File already exists")) != nullptr; },
          [&] { EXPECT_TRUE(input.closeWindow(*question)); })
      .then(
          "the question gone, the chooser up",
          [&] { return question == nullptr && testsupport::boxesUp() == 1 && chooser != nullptr; },
          [&] { EXPECT_TRUE(input.closeWindow(*chooser)); })
      .then("no box up", [] { return testsupport::boxesEnded(); }, {});
  EXPECT_TRUE(steps.run());
  EXPECT_EQ(chosen, std::nullopt);
  EXPECT_EQ(folder.getChildFile("kept.voq").loadFileAsString(), "kept");
}

// A task's question above its progress window, and another program in front
// of both: a close request on the progress window ends nothing, and the
// question comes to the front; the question's close request answers it as
// Escape does.
TEST_F(CloseRequest, ABoxBelowAnotherStaysAndTheOneAboveComesToTheFront) {
  std::atomic<int> answer{staysUp};
  struct AskingTask final : ui::ProgressTask {
    explicit AskingTask(std::atomic<int>& r) : ProgressTask(title, true, true), answer(r) {}
    void run() override {
      answer = ui::askOkCancel(ui::Icon::question, "Question", "From the task.") ? 1 : 0;
      while (!threadShouldExit()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::atomic<int>& answer;
  } task(answer);
  bool finished = true, asked = false;
  juce::Component::SafePointer<juce::Component> progress, question;
  std::unique_ptr<testsupport::OtherProgramInFront> other;
  testsupport::UserSteps steps;
  steps.then("", {}, [&] { finished = task.runThread(); })
      .then(
          "the question above the progress window",
          [&] {
            return (progress = testsupport::boxUp(title)) != nullptr &&
                   (question = testsupport::boxUp("Question")) != nullptr;
          },
          [&] {
            other = std::make_unique<testsupport::OtherProgramInFront>();
            EXPECT_TRUE(testsupport::pumpMessagesUntil(
                [&] { return question == nullptr || other->inFrontOf(*question); }));
            EXPECT_TRUE(input.closeWindow(*progress));
            asked = true;
          })
      .then(
          "the question in front",
          [&] {
            return asked && question != nullptr && progress != nullptr && other->behind(*question) &&
                   testsupport::shownAbove(*question, *progress);
          },
          [&] {
            testsupport::letReact();
            EXPECT_EQ(testsupport::boxesUp(), 2) << "both stay up";
            EXPECT_EQ(answer.load(), staysUp);
            EXPECT_TRUE(input.closeWindow(*question));
          })
      .then(
          "the question answered", [&] { return answer.load() != staysUp && question == nullptr; },
          [&] { EXPECT_TRUE(input.closeWindow(*progress)); })
      .then("no box up", [] { return testsupport::boxesEnded(); }, {});
  EXPECT_TRUE(steps.run());
  EXPECT_EQ(answer.load(), 0);
  EXPECT_FALSE(finished) << "cancelled";
}

}  // namespace
}  // namespace close_request
