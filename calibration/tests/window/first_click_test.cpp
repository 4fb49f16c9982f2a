// The first click after a progress window, an alert or a chooser closes
// reaches its target, with the program's own dialogs: with a window manager
// running as on a user's desktop, one click of the X server's pointer on
// "File" opens its menu, which stays open; without one, such a click on a
// text field gives it the keys typed after it.

#include "first_run_fixture.h"
#include "testsupport/chooser_window.h"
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

// Ctrl+S: the chooser window comes up with its name field focused, so the
// name typed straight away goes into it.
TEST_F(FirstClick, AfterTheSaveChooser) {
  juce::File saved;
  ui->useChooserWindow([&saved](juce::Component& window) {
    testsupport::ChooserWindow chooser(window);
    EXPECT_TRUE(testsupport::pumpMessagesUntil(
        [&] { return chooser.focus() == testsupport::ChooserWindow::Focus::nameField; }, patienceMs))
        << "the name field has no keyboard focus";
    saved = chooser.folder().getChildFile("room.voqc");
    EXPECT_TRUE(chooser.typeNameOnKeyboard(saved.getFileName()));
  });
  // openbox gives the new window the focus; keys struck before go elsewhere.
  ASSERT_TRUE(testsupport::pumpMessagesUntil([this] { return window().getPeer()->isFocused(); }, patienceMs));
  ASSERT_TRUE(testsupport::UserInput::strikeKey(juce::KeyPress('s', juce::ModifierKeys::commandModifier, 0)));
  ASSERT_TRUE(testsupport::pumpMessagesUntil([&] { return saved.existsAsFile(); }, patienceMs));
  expectFileMenuOpensAtFirstClick();
}

// Another X client destroys the window, which holds a change: it comes
// back, and after a moment the first click opens the menu.
TEST_F(FirstClick, AfterTheWindowCameBack) {
  programState().live.dsp.gain_trim[0] = -3.0f;
  void* const destroyed = window().getPeer()->getNativeHandle();
  ASSERT_TRUE(input.destroyWindow(window()));
  ASSERT_TRUE(testsupport::pumpMessagesUntil(
      [&] { return window().getPeer() != nullptr && window().getPeer()->getNativeHandle() != destroyed; },
      patienceMs))
      << "the window did not come back";
  // The user looks at it a moment: only then does openbox tell it at a
  // click where it is.
  testsupport::pumpMessagesUntil([] { return false; }, 4000);
  expectFileMenuOpensAtFirstClick();
}

// Without a window manager: what had the keyboard focus before a box (the
// names of the positions, or the button whose click brought the box up) has
// it back after, for the X server too; one click of the X server's
// pointer on the number of microphone positions then opens it, and a digit
// typed on the keyboard goes into it, not into the names of the positions.
enum class FocusBox {
  about,          // Help › About with two clicks; its Close clicked (an alert)
  question,       // the question before a measurement, cancelled
  saveChooser,    // Ctrl+S, a name typed into the chooser window, Return
  progressWindow  // the test sweep's
};

struct FocusCase {
  const char* label;
  FocusBox box;
};

void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.label; }

class FirstClickWithoutAWindowManager : public FirstRun, public ::testing::WithParamInterface<FocusCase> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(testsupport::WindowManagerScope::runs()) << "a window manager runs on the display";
    start("--simulate=VOQ02A");
    // Custom positions: their names are the user's to type.
    auto* positions = findWidget<juce::ComboBox>(measurementPage(), "measurement positions combo box");
    ASSERT_NE(positions, nullptr);
    ASSERT_TRUE(input.chooseComboItem(*positions, "Custom"));
  }

  // Brings the box up and ends it; hands back the button whose click
  // brought it up, if one did.
  juce::Component* bringUpAndEnd(FocusBox box);
};

juce::Component* FirstClickWithoutAWindowManager::bringUpAndEnd(FocusBox box) {
  auto* measure = findWidget<juce::TextButton>(measurementPage(), "new measurement button");
  auto* testSweep = findWidget<juce::TextButton>(measurementPage(), "test sweep");
  auto* peak = findWidget<juce::Label>(measurementPage(), "peak label", 0);
  if (measure == nullptr || testSweep == nullptr || peak == nullptr) {
    ADD_FAILURE() << "the page lacks its buttons";
    return nullptr;
  }
  juce::Component* clicked = nullptr;
  const auto ended = [&](const std::function<bool()>& done, int timeoutMs) {
    EXPECT_TRUE(testsupport::pumpMessagesUntil(done, timeoutMs));
  };
  switch (box) {
    case FocusBox::about: {
      const testsupport::RealDialogs dialogs({"Close"});
      EXPECT_TRUE(testsupport::UserInput::clickMenuItemOnScreen(menuBar(), "Help", "About ..."));
      ended([&] { return dialogs.answered() == 1; }, patienceMs);
      break;
    }
    case FocusBox::question: {
      const testsupport::RealDialogs dialogs({"Cancel"});
      EXPECT_TRUE(testsupport::UserInput::clickOnScreen(*measure));
      ended([&] { return dialogs.answered() == 1; }, patienceMs);
      clicked = measure;
      break;
    }
    case FocusBox::saveChooser: {
      juce::File saved;
      ui->useChooserWindow([&saved](juce::Component& window) {
        testsupport::ChooserWindow chooser(window);
        saved = chooser.folder().getChildFile("room.voqc");
        EXPECT_TRUE(chooser.typeNameOnKeyboard(saved.getFileName()));
      });
      EXPECT_TRUE(
          testsupport::UserInput::strikeKey(juce::KeyPress('s', juce::ModifierKeys::commandModifier, 0)));
      ended([&] { return saved.existsAsFile(); }, patienceMs);
      break;
    }
    case FocusBox::progressWindow: {
      const testsupport::RealDialogs dialogs({});
      EXPECT_TRUE(testsupport::UserInput::clickOnScreen(*testSweep));
      ended([&] { return peak->getText().matchesWildcard("Peak: -*.? dBfs", false); }, 4 * patienceMs);
      clicked = testSweep;
      break;
    }
  }
  ended([] { return juce::Component::getNumCurrentlyModalComponents() == 0; }, patienceMs);
  testsupport::UserInput::settle();
  return clicked;
}

TEST_P(FirstClickWithoutAWindowManager, GivesTheFocusBackAndTheKeysFollowTheClick) {
  auto* names = findWidget<juce::TextEditor>(measurementPage(), "labels text editor");
  auto* count = findWidget<juce::Label>(measurementPage(), "Number of microphone positions");
  ASSERT_NE(names, nullptr);
  ASSERT_NE(count, nullptr);
  ASSERT_TRUE(testsupport::UserInput::clickOnScreen(*names));
  ASSERT_TRUE(testsupport::pumpMessagesUntil([names] { return names->hasKeyboardFocus(false); }, patienceMs));
  ASSERT_TRUE(testsupport::UserInput::strikeKey(juce::KeyPress('a', juce::ModifierKeys::commandModifier, 0)));
  testsupport::UserInput::typeQuickly("Sofa", 30, [names] { return names->getText(); });
  ASSERT_EQ(names->getText().toStdString(), "Sofa");

  auto* clicked = bringUpAndEnd(GetParam().box);
  ASSERT_FALSE(HasFailure());
  juce::Component* focusedBefore = clicked != nullptr ? clicked : names;
  EXPECT_TRUE(focusedBefore->hasKeyboardFocus(false)) << "the focus is not back where it was";
  EXPECT_TRUE(window().getPeer()->isFocused()) << "the X server's focus is not back in the window";

  ASSERT_TRUE(testsupport::UserInput::clickOnScreen(*count));
  juce::TextEditor* editor = nullptr;
  testsupport::pumpMessagesUntil([&] { return (editor = count->getCurrentTextEditor()) != nullptr; },
                                 patienceMs);
  ASSERT_NE(editor, nullptr) << "the click did not open the number";
  testsupport::pumpMessagesUntil([&] { return editor->hasKeyboardFocus(false); }, patienceMs);
  // The names as the page took them when they lost the focus.
  const auto namesBefore = names->getText();
  testsupport::UserInput::typeQuickly("3", 30, [editor] { return editor->getText(); });
  EXPECT_EQ(editor->getText().toStdString(), "3");
  EXPECT_EQ(names->getText(), namesBefore);
  ASSERT_TRUE(testsupport::UserInput::strikeKey(juce::KeyPress(juce::KeyPress::returnKey)));
  testsupport::pumpMessagesUntil([] { return programState().live.measurement.nchan_mic == 3; }, patienceMs);
  EXPECT_EQ(programState().live.measurement.nchan_mic, 3);
}

INSTANTIATE_TEST_SUITE_P(Table, FirstClickWithoutAWindowManager,
                         ::testing::Values(FocusCase{"About", FocusBox::about},
                                           FocusCase{"Question", FocusBox::question},
                                           FocusCase{"SaveChooser", FocusBox::saveChooser},
                                           FocusCase{"ProgressWindow", FocusBox::progressWindow}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace first_run
