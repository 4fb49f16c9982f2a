// Keys typed quickly on the keyboard, through the X server, while only the
// program's message loop runs: each shows at once, and so does the command
// after them, with no further event from the server (nobody moves the mouse).

#include "VOQControlsComponent.h"
#include "app_fixture.h"
#include "testsupport/user_input.h"

namespace {

using Keys = juce::ModifierKeys;

struct FastTyping {
  const char* label;
  VOQSetupGroup::Row field;
  const char* characters;
  int gapMs;
};

// How long a key may take to show, and a saved file to be written.
constexpr double keyShownMs = 100;
constexpr int savedWithinMs = 1000;
// The pause before Ctrl+S: long enough for everything the keys led to.
constexpr int pauseBeforeSaveMs = 1500;

juce::String inFile(VOQSetupGroup::Row field, const std::string& path) {
  voq_setup setup{};
  voq_inputs inputs{};
  if (voq_config_load_setup(&setup, path.c_str(), VOQ_MODEL_VOQ08A) != VOQ_OK ||
      voq_config_load_inputs(&inputs, path.c_str(), VOQ_MODEL_VOQ08A) != VOQ_OK)
    return "no file";
  return field == VOQSetupGroup::remoteId ? juce::String(setup.remote_id) : juce::String(inputs.dlna_name);
}

class KeysTypedQuickly : public ConfigurationApp, public ::testing::WithParamInterface<FastTyping> {};

TEST_P(KeysTypedQuickly, ShowAtOnceAndCtrlSSavesThem) {
  const FastTyping& c = GetParam();
  startConnectedOn(VOQMainComponent::miscIndex);
  auto& field = mainComponent().misc().setup().control<juce::TextEditor>(c.field);
  testsupport::UserInput input;
  const auto path = scratch.path("home/typed.voq");
  ui->answerChooser(juce::File(path));
  input.press(window(), juce::KeyPress('s', Keys(Keys::commandModifier | Keys::shiftModifier), 0));
  ASSERT_NE(inFile(c.field, path), "no file");
  ASSERT_TRUE(input.clickToFocus(field));
  input.press(field, juce::KeyPress('a', Keys::commandModifier, 0));

  const auto shownAfter =
      testsupport::UserInput::typeQuickly(c.characters, c.gapMs, [&field] { return field.getText(); });
  for (size_t k = 0; k < shownAfter.size(); ++k) {
    EXPECT_GE(shownAfter[k], 0) << "key " << k << " never showed";
    EXPECT_LE(shownAfter[k], keyShownMs) << "key " << k;
  }
  EXPECT_EQ(field.getText(), c.characters);

  testsupport::pumpMessagesUntil([] { return false; }, pauseBeforeSaveMs);
  ASSERT_TRUE(testsupport::UserInput::strikeKey(juce::KeyPress('s', Keys::ctrlModifier, 0)));
  EXPECT_TRUE(
      testsupport::pumpMessagesUntil([&] { return inFile(c.field, path) == c.characters; }, savedWithinMs))
      << "the file holds " << inFile(c.field, path);
  EXPECT_EQ(ui->pendingExpectations(), 0u);
}

const FastTyping fastTypingCases[] = {
    {"RemoteId10ms", VOQSetupGroup::remoteId, "142", 10},
    {"RemoteId20ms", VOQSetupGroup::remoteId, "215", 20},
    {"RemoteId30ms", VOQSetupGroup::remoteId, "142", 30},
    {"NetworkName10ms", VOQSetupGroup::networkName, "LIVING ROOM 42", 10},
    {"NetworkName20ms", VOQSetupGroup::networkName, "LIVING ROOM 42", 20},
    {"NetworkName30ms", VOQSetupGroup::networkName, "LIVING ROOM 42", 30},
};

INSTANTIATE_TEST_SUITE_P(Fields, KeysTypedQuickly, ::testing::ValuesIn(fastTypingCases),
                         [](const ::testing::TestParamInfo<FastTyping>& info) { return info.param.label; });

}  // namespace
