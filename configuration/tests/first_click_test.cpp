// The first click after a box closes reaches its target, with a window
// manager and without one: one click of the X server's pointer on the Misc
// tab's Remote ID field, and digits typed on the keyboard go into it and
// into the file Ctrl+S then saves.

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

// The box that closes just before the click.
enum class Box {
  saveAsChooser,  // Ctrl+Shift+S, a name typed, Return
  openChooser,    // Ctrl+O, a file's name typed, Return (the part window scripted)
  aboutBox        // a click on Help, About chosen; closed with a click on Close
};

struct FirstClickCase {
  const char* label;
  bool windowManager;
  Box box;
};

void PrintTo(const FirstClickCase& c, std::ostream* os) { *os << c.label; }

int remoteIdIn(const juce::File& file) {
  voq_setup setup{};
  if (voq_config_load_setup(&setup, file.getFullPathName().toRawUTF8(), VOQ_MODEL_VOQ08A) != VOQ_OK)
    return -1;
  return setup.remote_id;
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

  juce::TextEditor& remoteId() {
    return mainComponent().misc().setup().control<juce::TextEditor>(VOQSetupGroup::remoteId);
  }

  // Strikes the key and waits until every box it brought up has closed.
  void strikeAndWaitForTheBoxes(const juce::KeyPress& key) {
    ASSERT_TRUE(input.pressOnKeyboard(window(), key));
    ASSERT_TRUE(testsupport::pumpMessagesUntil([this] { return ui->pendingExpectations() == 0; },
                                               UserInput::patienceMs));
    ASSERT_TRUE(testsupport::pumpMessagesUntil(
        [] { return juce::Component::getNumCurrentlyModalComponents() == 0; }, UserInput::patienceMs));
  }

  // The chooser window's file name, typed on the keyboard after a click on
  // its field; the file it names.
  void typeInChooser(const juce::String& name, juce::File& named) {
    ui->useChooserWindow([this, name, &named](juce::Component& window) {
      testsupport::ChooserWindow chooser(window);
      named = chooser.folder().getChildFile(name);
      EXPECT_TRUE(chooser.typeNameOnKeyboard(name));
    });
  }

  std::optional<testsupport::WindowManagerScope> windowManager;
  UserInput input;
};

TEST_P(FirstClickAfterABox, ReachesTheFieldAndTheKeysFollowIt) {
  const FirstClickCase& c = GetParam();
  juce::File file;
  startOffline("VOQ 8");
  mainComponent().setCurrentTabIndex(VOQMainComponent::miscIndex);
  UserInput::settle();

  switch (c.box) {
    case Box::saveAsChooser:
      typeInChooser("a.voq", file);
      strikeAndWaitForTheBoxes(juce::KeyPress('s', Keys::commandModifier | Keys::shiftModifier, 0));
      ASSERT_EQ(remoteIdIn(file), 0) << "nothing saved as " << file.getFullPathName();
      break;
    case Box::openChooser: {
      const auto& s = state();
      file = juce::File(scratch.path("home/opened.voq"));
      ASSERT_EQ(
          voq_config_save_file(file.getFullPathName().toRawUTF8(), s.modelCode(), &s.currentControl,
                               &s.currentSetup, &s.currentInputs, &s.currentPresets, &s.currentCalibration),
          VOQ_OK);
      juce::File named;
      typeInChooser(file.getFileName(), named);
      ui->expectAlert("Open Settings", "", "Continue");
      strikeAndWaitForTheBoxes(juce::KeyPress('o', Keys::commandModifier, 0));
      ASSERT_EQ(named, file) << "the chooser shows another folder";
      break;
    }
    case Box::aboutBox: {
      const testsupport::RealDialogs dialogs({"Close"});
      auto* bar = dynamic_cast<juce::MenuBarComponent*>(window().getMenuBarComponent());
      ASSERT_NE(bar, nullptr);
      ASSERT_TRUE(UserInput::clickMenuTitleOnScreen(*bar, "Help"));
      ASSERT_TRUE(input.chooseInOpenBarMenu(*bar, "Help", "About ..."));
      ASSERT_TRUE(testsupport::pumpMessagesUntil(
          [&] { return dialogs.answered() == 1 && juce::Component::getNumCurrentlyModalComponents() == 0; },
          UserInput::patienceMs));
      file = juce::File(scratch.path("home/saved.voq"));
      ui->answerChooser(file);
      break;
    }
  }
  ASSERT_FALSE(HasFatalFailure());

  ASSERT_TRUE(UserInput::clickOnScreen(remoteId()));
  testsupport::pumpMessagesUntil([this] { return remoteId().hasKeyboardFocus(false); },
                                 UserInput::patienceMs);
  UserInput::typeQuickly("118", 30, [this] { return remoteId().getText(); });
  EXPECT_EQ(remoteId().getText().toStdString(), "118");
  ASSERT_TRUE(input.pressOnKeyboard(window(), juce::KeyPress('s', Keys::commandModifier, 0)));
  testsupport::pumpMessagesUntil([&] { return remoteIdIn(file) == 118; }, UserInput::patienceMs);
  EXPECT_EQ(remoteIdIn(file), 118);
}

INSTANTIATE_TEST_SUITE_P(Table, FirstClickAfterABox,
                         ::testing::Values(FirstClickCase{"SaveAsChooser", false, Box::saveAsChooser},
                                           FirstClickCase{"SaveAsChooserWithAWindowManager", true,
                                                          Box::saveAsChooser},
                                           FirstClickCase{"OpenChooser", false, Box::openChooser},
                                           FirstClickCase{"AboutBox", false, Box::aboutBox}),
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

}  // namespace
