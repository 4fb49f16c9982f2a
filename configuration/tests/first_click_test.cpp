// After a box, the keyboard focus is back in the field that had it, for the
// X server as for the program, and the first click reaches its target,
// with a window manager and without one: one click of the X server's
// pointer on the Misc tab's Remote ID field, and digits typed on the
// keyboard go into it, not into Network Name, which had the focus before
// the box; Ctrl+S then saves both.

#include <algorithm>
#include <cstring>
#include <optional>

#include "VOQControlsComponent.h"
#include "VOQSetupGroup.h"
#include "tab_test_support.h"
#include "testsupport/chooser_window.h"
#include "testsupport/real_dialogs.h"
#include "testsupport/window_manager.h"

namespace {

using Keys = juce::ModifierKeys;
using testsupport::UserInput;

const juce::KeyPress returnKey(juce::KeyPress::returnKey);
const juce::KeyPress escapeKey(juce::KeyPress::escapeKey);

// The box that comes and goes between the two fields, as a user brings it
// up and ends it.
enum class Box {
  aboutByClick,   // Help › About with two clicks; its Close clicked (an alert)
  aboutByReturn,  // the same, ended by Return
  aboutByEscape,  // the same, ended by Escape
  quitQuestion,   // Ctrl+Q, the question whether to save, ended by Escape
  openSettings,   // connected: Ctrl+O, a file's name typed in the chooser
                  // window, Return; Open Settings (an option window), Continue;
                  // the progress window of the writes to the box
  saveAsChooser,  // Ctrl+Shift+S, a name typed in the chooser window, Return
  openCancelled   // connected: Ctrl+O, the chooser window ended by Escape
};

struct FirstClickCase {
  const char* label;
  bool windowManager;
  Box box;
};

void PrintTo(const FirstClickCase& c, std::ostream* os) { *os << c.label; }

struct Saved {
  int remoteId = -1;
  std::string networkName;
};

Saved savedIn(const juce::File& file) {
  Saved saved;
  voq_setup setup{};
  voq_inputs inputs{};
  const auto path = file.getFullPathName().toRawUTF8();
  if (voq_config_load_setup(&setup, path, VOQ_MODEL_VOQ08A) == VOQ_OK) saved.remoteId = setup.remote_id;
  if (voq_config_load_inputs(&inputs, path, VOQ_MODEL_VOQ08A) == VOQ_OK)
    saved.networkName.assign(inputs.dlna_name, strnlen(inputs.dlna_name, sizeof inputs.dlna_name));
  return saved;
}

class FirstClickAfterABox : public ConfigurationApp, public ::testing::WithParamInterface<FirstClickCase> {
 protected:
  void SetUp() override {
    if (GetParam().windowManager) windowManager.emplace();
    ASSERT_EQ(testsupport::WindowManagerScope::runs(), GetParam().windowManager)
        << "openbox (scripts/setup) did not start, or a window manager runs on the display";
  }
  void TearDown() override {
    stop();
    windowManager.reset();
  }

  juce::TextEditor& field(VOQSetupGroup::Row control) {
    return mainComponent().misc().setup().control<juce::TextEditor>(control);
  }
  juce::TextEditor& remoteId() { return field(VOQSetupGroup::remoteId); }
  juce::TextEditor& networkName() { return field(VOQSetupGroup::networkName); }

  // One click of the X server's pointer on the field, and the characters
  // typed on its keyboard after what it holds.
  void clickAndType(juce::TextEditor& editor, const juce::String& characters) {
    ASSERT_TRUE(UserInput::clickOnScreen(editor));
    testsupport::pumpMessagesUntil([&] { return editor.hasKeyboardFocus(false); }, UserInput::patienceMs);
    // What the characters replaced (a field that selects what it holds) or
    // followed.
    const auto before = editor.getText();
    UserInput::typeQuickly(characters, 30, [&] {
      const auto text = editor.getText();
      return text.startsWith(before) ? text.substring(before.length()) : text;
    });
  }

  // Strikes the key on the keyboard and waits until every box it brought
  // up has ended.
  void strikeAndWaitForTheBoxes(const juce::KeyPress& key) {
    ASSERT_TRUE(UserInput::strikeKey(key));
    ASSERT_TRUE(testsupport::pumpMessagesUntil([this] { return ui->pendingExpectations() == 0; },
                                               UserInput::patienceMs));
    waitForTheBoxes();
  }
  static void waitForTheBoxes() {
    ASSERT_TRUE(testsupport::pumpMessagesUntil(
        [] { return juce::Component::getNumCurrentlyModalComponents() == 0; }, UserInput::patienceMs));
  }

  // The chooser window's file name, typed on the keyboard; the file it
  // names. `then` runs after Return.
  void typeInChooser(const juce::String& name, juce::File& named, std::function<void()> then = {}) {
    ui->useChooserWindow([name, &named, then](juce::Component& window) {
      testsupport::ChooserWindow chooser(window);
      named = chooser.folder().getChildFile(name);
      EXPECT_TRUE(chooser.typeNameOnKeyboard(name));
      if (then) then();
    });
  }

  // Brings the box up and ends it as the row says; the file Ctrl+S saves.
  void bringUpAndEnd(Box kind, juce::File& file);

  std::optional<testsupport::WindowManagerScope> windowManager;
};

void FirstClickAfterABox::bringUpAndEnd(Box kind, juce::File& file) {
  auto* bar = dynamic_cast<juce::MenuBarComponent*>(window().getMenuBarComponent());
  ASSERT_NE(bar, nullptr);
  const auto about = [&](testsupport::RealDialogs::Answer answer) {
    const auto dialogs = testsupport::RealDialogs::answering({answer});
    ASSERT_TRUE(UserInput::clickMenuItemOnScreen(*bar, "Help", "About ..."));
    ASSERT_TRUE(testsupport::pumpMessagesUntil(
        [&] { return dialogs.answered() == 1 && juce::Component::getNumCurrentlyModalComponents() == 0; },
        UserInput::patienceMs));
  };
  switch (kind) {
    case Box::aboutByClick:
      about({"Close", {}});
      break;
    case Box::aboutByReturn:
      about({{}, returnKey});
      break;
    case Box::aboutByEscape:
      about({{}, escapeKey});
      break;
    case Box::quitQuestion: {
      const auto dialogs = testsupport::RealDialogs::answering({{{}, escapeKey}});
      ASSERT_TRUE(UserInput::strikeKey(juce::KeyPress('q', Keys::commandModifier, 0)));
      ASSERT_TRUE(
          testsupport::pumpMessagesUntil([&] { return dialogs.answered() == 1; }, UserInput::patienceMs));
      waitForTheBoxes();
      EXPECT_EQ(app->quitRequests, 0);
      break;
    }
    case Box::openSettings: {
      const auto& s = state();
      file = juce::File(scratch.path("home/opened.voq"));
      ASSERT_EQ(
          voq_config_save_file(file.getFullPathName().toRawUTF8(), s.modelCode(), &s.currentControl,
                               &s.currentSetup, &s.currentInputs, &s.currentPresets, &s.currentCalibration),
          VOQ_OK);
      // The windows after the chooser's are the program's own.
      box.clearLogs();
      std::optional<testsupport::RealDialogs> dialogs;
      juce::File named;
      typeInChooser(file.getFileName(), named,
                    [&dialogs] { dialogs.emplace(juce::StringArray{"Continue"}); });
      strikeAndWaitForTheBoxes(juce::KeyPress('o', Keys::commandModifier, 0));
      ASSERT_EQ(named, file) << "the chooser shows another folder";
      ASSERT_TRUE(dialogs.has_value());
      EXPECT_EQ(dialogs->answered(), 1);
      const auto requests = applicationRequests(box);
      EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const Request& r) { return r.write; }))
          << "nothing was sent behind the progress window";
      break;
    }
    case Box::saveAsChooser:
      typeInChooser("a.voq", file);
      strikeAndWaitForTheBoxes(juce::KeyPress('s', Keys::commandModifier | Keys::shiftModifier, 0));
      ASSERT_TRUE(file.existsAsFile()) << "nothing saved as " << file.getFullPathName();
      break;
    case Box::openCancelled:
      ui->useChooserWindow([](juce::Component& window) {
        EXPECT_EQ(testsupport::ChooserWindow(window).focus(), testsupport::ChooserWindow::Focus::list);
        EXPECT_TRUE(UserInput::strikeKey(escapeKey));
      });
      strikeAndWaitForTheBoxes(juce::KeyPress('o', Keys::commandModifier, 0));
      break;
  }
  if (file == juce::File()) {
    file = juce::File(scratch.path("home/saved.voq"));
    ui->answerChooser(file);
  }
}

TEST_P(FirstClickAfterABox, GivesTheFocusBackAndTheKeysFollowTheClick) {
  const FirstClickCase& c = GetParam();
  // Connected, an Open asks nothing about the edit before the chooser.
  if (c.box == Box::openSettings || c.box == Box::openCancelled)
    start();
  else
    startOffline("VOQ 8");
  mainComponent().setCurrentTabIndex(VOQMainComponent::miscIndex);
  UserInput::settle();
  clickAndType(networkName(), "Z");
  ASSERT_TRUE(networkName().getText().endsWith("Z")) << networkName().getText();

  juce::File file;
  bringUpAndEnd(c.box, file);
  ASSERT_FALSE(HasFatalFailure());
  UserInput::settle();
  // What the field holds after the box (an Open replaced it).
  const auto name = networkName().getText();
  EXPECT_TRUE(networkName().hasKeyboardFocus(false)) << "the focus is not back in Network Name";
  EXPECT_TRUE(window().getPeer()->isFocused()) << "the X server's focus is not back in the window";

  clickAndType(remoteId(), "141");
  EXPECT_EQ(remoteId().getText().toStdString(), "141");
  EXPECT_EQ(networkName().getText(), name);
  ASSERT_TRUE(UserInput::strikeKey(juce::KeyPress('s', Keys::commandModifier, 0)));
  testsupport::pumpMessagesUntil([&] { return savedIn(file).remoteId == 141; }, UserInput::patienceMs);
  const auto saved = savedIn(file);
  EXPECT_EQ(saved.remoteId, 141);
  EXPECT_EQ(saved.networkName, name.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Table, FirstClickAfterABox,
                         ::testing::Values(FirstClickCase{"AboutClosedByClick", false, Box::aboutByClick},
                                           FirstClickCase{"AboutClosedByReturn", false, Box::aboutByReturn},
                                           FirstClickCase{"AboutClosedByEscape", false, Box::aboutByEscape},
                                           FirstClickCase{"AboutWithAWindowManager", true, Box::aboutByClick},
                                           FirstClickCase{"QuitQuestion", false, Box::quitQuestion},
                                           FirstClickCase{"OpenSettingsConnected", false, Box::openSettings},
                                           FirstClickCase{"SaveAsChooser", false, Box::saveAsChooser},
                                           FirstClickCase{"SaveAsChooserWithAWindowManager", true,
                                                          Box::saveAsChooser},
                                           FirstClickCase{"OpenChooserCancelled", false, Box::openCancelled}),
                         [](const auto& info) { return std::string(info.param.label); });

// Under a window manager, another X client destroys the window, which holds
// an edit: the window comes back where it was, and after a moment one
// click of the X server's pointer on "File" opens that menu.
class FirstClickAfterTheWindowCameBack : public ConfigurationApp {
 protected:
  // Where the X server has the window's client area.
  juce::Point<int> placeOnScreen() {
    int x = 0, y = 0;
    const auto native = reinterpret_cast<uintptr_t>(window().getPeer()->getNativeHandle());
    EXPECT_TRUE(testsupport::windowOriginOnScreen(native, x, y));
    return {x, y};
  }

  testsupport::WindowManagerScope windowManager;
  UserInput input;
};

TEST_F(FirstClickAfterTheWindowCameBack, OpensTheMenuWhereTheWindowWas) {
  ASSERT_TRUE(testsupport::WindowManagerScope::runs()) << "openbox (scripts/setup) did not start";
  startOffline("VOQ 8");
  mainComponent().setCurrentTabIndex(VOQMainComponent::miscIndex);
  auto& networkName = mainComponent().misc().setup().control<juce::TextEditor>(VOQSetupGroup::networkName);
  ASSERT_TRUE(input.typeInto(networkName, "EDIT"));
  const auto before = placeOnScreen();

  void* const destroyed = window().getPeer()->getNativeHandle();
  ASSERT_TRUE(input.destroyWindow(window()));
  ASSERT_TRUE(testsupport::pumpMessagesUntil(
      [&] { return window().getPeer() != nullptr && window().getPeer()->getNativeHandle() != destroyed; },
      UserInput::patienceMs))
      << "the window did not come back";
  // The user looks at it a moment: only then does openbox tell it at a
  // click where it is.
  testsupport::pumpMessagesUntil([] { return false; }, 4000);
  EXPECT_EQ(placeOnScreen(), before);
  auto* bar = dynamic_cast<juce::MenuBarComponent*>(window().getMenuBarComponent());
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(UserInput::menuOpensAtOneClick(*bar, "File"));
}

// openbox takes Alt+F4, and keeps the Alt release when Alt comes up before
// F4: the program holds no Alt after it either way, so Escape ends a chooser
// and Ctrl+Q asks to quit. The pointer rests beside the program's windows,
// so that no window it enters tells the program which keys are held.
class KeysAfterTheWindowManagersAltF4 : public ConfigurationApp {
 protected:
  // Strikes Ctrl+Shift+S; in the chooser window, Alt+F4 if asked, then
  // Escape if the window is still up; waits until it has ended.
  void saveAsAndStrike(std::optional<UserInput::AltUp> altF4) {
    ui->useChooserWindow([altF4](juce::Component& window) {
      // The user sees the window framed and focused first.
      auto* peer = window.getPeer();
      EXPECT_TRUE(testsupport::pumpMessagesUntil(
          [&] {
            return peer->isFocused() &&
                   testsupport::framedByAWindowManager(reinterpret_cast<uintptr_t>(peer->getNativeHandle()));
          },
          UserInput::patienceMs));
      // The window stays on the screen until this returns; it has ended
      // when it is no longer modal.
      const auto ended = [&] { return !window.isCurrentlyModal(false); };
      const auto waitForTheEnd = [&] { testsupport::pumpMessagesUntil(ended, 2000); };
      if (altF4) {
        EXPECT_TRUE(UserInput::strikeWithAlt(juce::KeyPress(juce::KeyPress::F4Key), *altF4, waitForTheEnd));
      }
      if (!ended()) {
        EXPECT_TRUE(UserInput::strikeKey(escapeKey));
        waitForTheEnd();
      }
      if (!ended()) {
        ADD_FAILURE() << "Escape did not end the chooser window";
        window.exitModalState(0);
      }
    });
    ASSERT_TRUE(UserInput::strikeKey(juce::KeyPress('s', Keys::commandModifier | Keys::shiftModifier, 0)));
    ASSERT_TRUE(testsupport::pumpMessagesUntil([this] { return ui->pendingExpectations() == 0; },
                                               UserInput::patienceMs));
    waitForNoBox();
    EXPECT_EQ(ui->shown().back().result, 0);
  }
  // Strikes Ctrl+Q; the quit question comes, and the answer ends it.
  void quitAndAnswer(const juce::KeyPress& answer) {
    const auto dialogs = testsupport::RealDialogs::answering({{{}, answer}});
    ASSERT_TRUE(UserInput::strikeKey(juce::KeyPress('q', Keys::commandModifier, 0)));
    ASSERT_TRUE(
        testsupport::pumpMessagesUntil([&] { return dialogs.answered() == 1; }, UserInput::patienceMs))
        << "Ctrl+Q asked nothing";
    waitForNoBox();
    EXPECT_EQ(app->quitRequests, 0);
  }
  static void waitForNoBox() {
    ASSERT_TRUE(testsupport::pumpMessagesUntil(
        [] { return juce::Component::getNumCurrentlyModalComponents() == 0; }, UserInput::patienceMs))
        << "a box is still up";
  }

  testsupport::WindowManagerScope windowManager;
};

TEST_F(KeysAfterTheWindowManagersAltF4, HoldNoAlt) {
  ASSERT_TRUE(testsupport::WindowManagerScope::runs()) << "openbox (scripts/setup) did not start";
  startOffline("VOQ 8");
  mainComponent().setCurrentTabIndex(VOQMainComponent::miscIndex);
  // openbox gives the new window the focus.
  ASSERT_TRUE(testsupport::pumpMessagesUntil([this] { return window().getPeer()->isFocused(); },
                                             UserInput::patienceMs));
  // An edit that no file holds, so that Ctrl+Q asks.
  auto& networkName = mainComponent().misc().setup().control<juce::TextEditor>(VOQSetupGroup::networkName);
  ASSERT_TRUE(UserInput::clickOnScreen(networkName));
  ASSERT_TRUE(testsupport::pumpMessagesUntil([&] { return networkName.hasKeyboardFocus(false); },
                                             UserInput::patienceMs));
  UserInput::typeQuickly("Z", 30, [&] { return networkName.getText().getLastCharacters(1); });
  const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds(false);
  const auto beside = screen.getBottomRight() - juce::Point<int>(2, 2);
  ASSERT_FALSE(window().getScreenBounds().contains(beside));
  ASSERT_TRUE(UserInput::movePointerOnScreen(beside));

  // Alt+F4 ends the chooser window as Escape does; the next one ends at
  // Escape alone.
  for (const auto altUp : {UserInput::AltUp::afterTheKey, UserInput::AltUp::beforeTheKey}) {
    SCOPED_TRACE(altUp == UserInput::AltUp::afterTheKey ? "Alt up after F4" : "Alt up before F4");
    saveAsAndStrike(altUp);
    EXPECT_FALSE(juce::ModifierKeys::currentModifiers.isAltDown());
    saveAsAndStrike(std::nullopt);
  }
  quitAndAnswer(escapeKey);
}

}  // namespace
