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

// ==== No key that types a character answers a box

// A box on the way to the one under test: once a box of this title (not
// the one the step before acted on) is up, the user does this in it.
struct WayStep {
  const char* box;
  std::function<void(juce::Component& box)> user;
};

struct LetterBox {
  const char* label;
  // Shows the first box (a chooser shows the folder) and hands back the
  // answer of the outermost one.
  std::function<int(const juce::File& folder)> show;
  std::vector<WayStep> way;
  // The box under test.
  const char* box;
  // What show() hands back once the close request ended it (and Escape
  // ended any box still below it).
  int answer;
};

void PrintTo(const LetterBox& c, std::ostream* os) { *os << c.label; }

constexpr const char* chooserTitle = "Chooser";
constexpr const char* overwriteQuestion = "File already exists";
constexpr const char* newFolder = "New Folder";

// The first text field in the component.
juce::TextEditor* nameFieldIn(juce::Component& component) {
  for (auto* child : component.getChildren()) {
    if (auto* field = dynamic_cast<juce::TextEditor*>(child)) return field;
    if (auto* inner = nameFieldIn(*child)) return inner;
  }
  return nullptr;
}

// The window's name field, then Return; or one of its buttons clicked.
WayStep typeInChooser(const char* name) {
  return {chooserTitle, [name](juce::Component& box) {
            EXPECT_TRUE(testsupport::ChooserWindow(box).typeNameOnKeyboard(name));
          }};
}
// The same in the framework's own chooser window, whose name field takes
// the focus at a click.
WayStep clickAndTypeInChooser(const char* name) {
  return {chooserTitle, [name](juce::Component& box) {
            if (auto* field = nameFieldIn(box)) {
              EXPECT_TRUE(testsupport::UserInput::clickOnScreen(*field));
            }
            EXPECT_TRUE(testsupport::ChooserWindow(box).typeNameOnKeyboard(name));
          }};
}
WayStep clickInBox(const char* box, const char* button) {
  return {box, [button](juce::Component& window) {
            auto* found = testsupport::buttonIn(window, button);
            ASSERT_NE(found, nullptr) << button;
            EXPECT_TRUE(testsupport::UserInput::clickOnScreen(*found));
          }};
}
// The name typed at once into the New Folder box, and Return.
WayStep nameTheNewFolder(const char* name) {
  return {newFolder, [name](juce::Component& box) { EXPECT_TRUE(testsupport::nameTheNewFolder(box, name)); }};
}

// A field of the main window has the keyboard focus; the user brings the box
// up as a user does, strikes every letter, and asks the window manager to
// close the box (WM_DELETE_WINDOW through the X server). The box stays up
// through the letters, the close request ends it as Escape does, and the
// keyboard focus goes back into the window below it (the field, under the
// last box), for the X server too. No file changes.
class NoLetter : public ::testing::TestWithParam<LetterBox> {
 protected:
  NoLetter() {
    main.setBounds(100, 100, 600, 400);
    field.setBounds(20, 20, 200, 24);
    main.setContentNonOwned(&content, false);
    content.addAndMakeVisible(field);
    main.setVisible(true);
  }
  ~NoLetter() override { main.clearContentComponent(); }

  testsupport::RealDialogs ownWindows{juce::StringArray()};
  ui::XEventDelivery delivery;
  testsupport::UserInput input;
  juce::DocumentWindow main{"Main", juce::Colours::grey, 0};
  juce::Component content;
  juce::TextEditor field;
};

// The focus is in the window below the box, and the X server has that window
// focused; under the last box, in the field that had it.
void expectFocusBelow(juce::Component* below, juce::TextEditor& field) {
  auto* window = below != nullptr ? below : field.getTopLevelComponent();
  EXPECT_TRUE(testsupport::pumpMessagesUntil(
      [&] {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return window->getPeer()->isFocused() && focused != nullptr &&
               (below != nullptr ? below->isParentOf(focused) : focused == &field);
      },
      testsupport::UserInput::patienceMs))
      << "the focus is not back in " << window->getName();
}

TEST_P(NoLetter, AnswersTheBoxWhichACloseRequestEndsAsEscape) {
  const LetterBox& c = GetParam();
  testsupport::ScratchEnvironment scratch;
  const juce::File folder(scratch.path("files"));
  ASSERT_TRUE(folder.createDirectory());
  ASSERT_TRUE(folder.getChildFile("quick1.voq").replaceWithText("kept"));
  const auto filesBefore = folder.findChildFiles(juce::File::findFilesAndDirectories, true);
  ASSERT_TRUE(input.clickToFocus(field));

  int result = staysUp;
  juce::Component::SafePointer<juce::Component> last, box, below;
  testsupport::UserSteps steps;
  steps.then("", {}, [&] { result = c.show(folder); });
  for (const auto& step : c.way)
    steps.then(
        std::string("the box ") + step.box,
        [&, title = step.box] {
          auto* up = testsupport::boxUp(title);
          return up != nullptr && up != last.getComponent() && up->getPeer()->isFocused();
        },
        [&, step] {
          last = testsupport::boxUp(step.box);
          step.user(*last);
        });
  steps
      .then(
          std::string("the box ") + c.box + " with the keyboard focus",
          [&] {
            auto* up = testsupport::boxUp(c.box);
            return up != nullptr && up != last.getComponent() && up->getPeer()->isFocused();
          },
          [&] {
            box = testsupport::boxUp(c.box);
            below = testsupport::boxesUp() > 1 ? juce::Component::getCurrentlyModalComponent(1) : nullptr;
            EXPECT_TRUE(testsupport::UserInput::strikeEveryLetter());
            testsupport::letReact();
            ASSERT_NE(box, nullptr) << "a letter answered the box";
            EXPECT_TRUE(box->isCurrentlyModal(false)) << "a letter answered the box";
            EXPECT_EQ(result, staysUp);
            EXPECT_TRUE(input.closeWindow(*box));
          })
      .then(
          "the box ended", [&] { return box == nullptr || !box->isShowing(); },
          [&] {
            expectFocusBelow(below, field);
            if (below != nullptr) {
              EXPECT_TRUE(input.closeWindow(*below));
            }
          })
      .then("no box up", [] { return testsupport::boxesEnded(); }, {});
  EXPECT_TRUE(steps.run());
  EXPECT_EQ(result, c.answer);
  expectFocusBelow(nullptr, field);
  EXPECT_EQ(folder.findChildFiles(juce::File::findFilesAndDirectories, true), filesBefore);
  EXPECT_EQ(folder.getChildFile("quick1.voq").loadFileAsString(), "kept");
}

int saveInChooserWindow(const juce::File& folder) {
  return ui::chooseFileToSave({ui::FileRequest::Kind::save, chooserTitle, folder, "*.voq"}, ".voq") ? 1 : 0;
}

const LetterBox letterBoxes[] = {
    // ==== The programs' own boxes
    {"Message",
     [](const juce::File&) { return (ui::showMessage(ui::Icon::info, title, "Told."), 0); },
     {},
     title,
     0},
    {"OkCancel",
     [](const juce::File&) { return ui::askOkCancel(ui::Icon::info, title, "Sure?", "Overwrite") ? 1 : 0; },
     {},
     title,
     0},
    {"YesNoCancel",
     [](const juce::File&) { return ui::askYesNoCancel(ui::Icon::info, title, "Save?"); },
     {},
     title,
     0},
    {"ProgressWindowWithCancel",
     [](const juce::File&) {
       HeldTask held(true);
       return held.runThread() ? 1 : 0;
     },
     {},
     title,
     0},
    // The save chooser's one question, whether or not the name typed ends
    // in the extension.
    {"SaveChoosersQuestionOverTheNameWithItsExtension",
     saveInChooserWindow,
     {typeInChooser("quick1.voq")},
     overwriteQuestion,
     0},
    {"SaveChoosersQuestionOverTheNameWithoutItsExtension",
     saveInChooserWindow,
     {typeInChooser("quick1")},
     overwriteQuestion,
     0},

    // ==== The framework's own boxes
    {"FrameworksOkCancelBox",
     [](const juce::File&) {
       return juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::WarningIcon, title, "Sure?",
                                                 "Overwrite", "Cancel", nullptr, nullptr)
                  ? 1
                  : 0;
     },
     {},
     title,
     0},
    {"FrameworksYesNoCancelBox",
     [](const juce::File&) {
       return juce::AlertWindow::showYesNoCancelBox(juce::MessageBoxIconType::QuestionIcon, title, "Save?",
                                                    "Yes", "No", "Cancel", nullptr, nullptr);
     },
     {},
     title,
     0},
    {"NativeYesNoBox",
     [](const juce::File&) {
       return juce::NativeMessageBox::showYesNoBox(juce::MessageBoxIconType::QuestionIcon, title, "Sure?",
                                                   nullptr, nullptr);
     },
     {},
     title,
     0},
    {"NativeMessageBoxOfOptions",
     [](const juce::File&) {
       return juce::NativeMessageBox::show(
           juce::MessageBoxOptions().withTitle(title).withMessage("Which?").withButton("Open").withButton(
               "Close"));
     },
     {},
     title,
     0},
    // The framework's chooser window with its own question before a file is
    // overwritten (the programs' choosers do not ask it).
    {"FrameworksChooserQuestion",
     [](const juce::File& folder) {
       juce::FileChooser chooser(chooserTitle, folder, "*.voq", false);
       return chooser.browseForFileToSave(true) ? 1 : 0;
     },
     {clickAndTypeInChooser("quick1.voq")},
     overwriteQuestion,
     0},
    {"ChoosersNewFolderBox", saveInChooserWindow, {clickInBox(chooserTitle, "New Folder")}, newFolder, 0},
    // A folder where a file of that name stands cannot be made.
    {"ChoosersFolderNotMade",
     saveInChooserWindow,
     {clickInBox(chooserTitle, "New Folder"), nameTheNewFolder("quick1.voq")},
     newFolder,
     0},
};

INSTANTIATE_TEST_SUITE_P(Boxes, NoLetter, ::testing::ValuesIn(letterBoxes),
                         [](const ::testing::TestParamInfo<LetterBox>& info) { return info.param.label; });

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
