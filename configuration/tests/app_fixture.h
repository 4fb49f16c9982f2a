#pragma once
// Runs VOQ Configuration in the test process against the simulated box, in
// virtual time, with scripted dialogs (the shared frame is
// testsupport/program_fixture.h), and reads what reached the box.

#include "MainWindow.h"
#include "VOQControllerApplication.h"
#include "VOQDelegate.h"
#include "VOQDeviceState.h"
#include "VOQMainComponent.h"
#include "testsupport/program_fixture.h"
#include "testsupport/user_input.h"

// The title of the dialog after a failed transfer.
inline constexpr const char* communicationError = "An error occurred while communicating with VOQ.\n";

// The program as it runs, except that a request to quit is counted: ending
// the message loop would end it for every later test of the process.
class ConfigurationUnderTest final : public VOQControllerApplication {
 public:
  int quitRequests = 0;

 protected:
  void endProgram() override { ++quitRequests; }
};

class ConfigurationApp : public testsupport::ProgramFixture<ConfigurationUnderTest> {
 protected:
  ~ConfigurationApp() override { stop(); }

  // Starts connected to the box with the tab at `tabIndex` shown, then
  // forgets what the start-up sent.
  void startConnectedOn(int tabIndex) {
    start();
    ASSERT_TRUE(state().connected());
    mainComponent().setCurrentTabIndex(tabIndex);
    box.clearLogs();
  }
  // Stops the program and forgets the device records it left.
  void stop() override {
    if (!app) return;
    ProgramFixture::stop();
    resetVOQDeviceState();
  }

  VOQControllerApplication::MainWindow& window() { return *app->getMainWindow(); }
  VOQDelegate& delegate() { return window().getDelegate(); }
  VOQMainComponent& mainComponent() { return *delegate().getMainComponent(); }
  VOQDeviceState& state() { return voqState(); }

  // A two-room loudspeaker format: "2" with FL and FR copied to outputs 3,
  // 4; then forgets what it sent.
  void useTwoRooms() {
    voq_speaker_format format = state().currentSetup.speaker_format;
    format.speaker_fmt = 0;
    format.multi_room = 1;
    format.fl_map = 0x1 | 0x4;
    format.fr_map = 0x2 | 0x8;
    delegate().setSpeakerFormat(format);
    box.clearLogs();
  }

  bool invoke(juce::CommandID command) { return app->getCommandManager()->invokeDirectly(command, false); }
  bool isEnabled(juce::CommandID command) {
    juce::ApplicationCommandInfo info(command);
    delegate().getCommandInfo(command, info);
    return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
  }
};

// Types over what the field holds (a text field, or a label whose click opens
// its editor) on the keyboard, through the X server, and ends the edit with
// Return.
inline void typeOnKeyboard(testsupport::UserInput& input, juce::Component& field, const juce::String& text) {
  ASSERT_TRUE(input.clickToFocus(field));
  auto* editor = dynamic_cast<juce::TextEditor*>(juce::Component::getCurrentlyFocusedComponent());
  ASSERT_NE(editor, nullptr);
  input.press(*editor, juce::KeyPress('a', juce::ModifierKeys::commandModifier, 0));
  testsupport::UserInput::typeQuickly(text, 30, [editor] { return editor->getText(); });
  ASSERT_EQ(editor->getText(), text);
  input.press(field, juce::KeyPress(juce::KeyPress::returnKey));
}

// Requests the box received, as (group, index, write).
struct Request {
  int group;
  int index;
  bool write;
};

inline std::vector<Request> applicationRequests(const sim::Box& box) {
  std::vector<Request> requests;
  for (const auto& record : box.requestLog())
    if (record.personality == sim::Personality::Application && record.delivered)
      requests.push_back({record.report[1] & 0x3F, record.report[2], (record.report[1] & 0x40) != 0});
  return requests;
}
