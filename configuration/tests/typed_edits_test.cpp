// Text typed into a field and not yet ended with Return: every command ends
// the edit as Return does first, and no refresh of the tabs throws it away.

#include <cmath>
#include <functional>

#include "VOQControlsComponent.h"
#include "VOQInputsComponent.h"
#include "VOQSoundSettingsComponent.h"
#include "tab_test_support.h"
#include "testsupport/user_input.h"

namespace {

using Keys = juce::ModifierKeys;

// The typed fields of the window, each with its own kind of editor.
enum class Field { networkName, roomName, remoteId, presetName, inputName, inputGain };

// What the user types into a field before the k-th command (each text
// differs from the others), as the window and the records show it.
juce::String typedFor(Field field, int k) {
  const juce::String letter = juce::String::charToString(static_cast<juce::juce_wchar>('A' + k));
  switch (field) {
    case Field::networkName:
      return "DEN " + letter;
    case Field::roomName:
      return "PATIO " + letter;
    case Field::remoteId:
      return juce::String(100 + k);
    case Field::presetName:
      return "NIGHT " + letter;
    case Field::inputName:
      return "TURNTABLE " + letter;
    case Field::inputGain:
      return juce::String(1.5 + k, 1);
  }
  return {};
}

// Up to the first zero byte.
juce::String nameOf(const std::vector<uint8_t>& bytes) {
  return juce::String(std::string(bytes.begin(), bytes.end()).c_str());
}

// The box's gain code: round(dB * 20 + 1920), little-endian.
juce::String gainOf(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 2) return "none";
  return juce::String((bytes[0] + 256 * bytes[1] - 1920) * 0.05, 1);
}

constexpr int presetColumn = 2;
constexpr unsigned inputRow = 2;
constexpr int room = 1;

class TypedEdits : public ConfigurationApp {
 protected:
  // Connected, with two rooms, so that a room name can be typed.
  void startWithTwoRooms() {
    startConnectedOn(VOQMainComponent::miscIndex);
    useTwoRooms();
  }
  // Shows the field's tab as the user does, with its Ctrl+digit.
  void showTabOf(Field field) {
    if (mainComponent().getCurrentTabIndex() != tabOf(field))
      press(juce::KeyPress('1' + tabOf(field), Keys::commandModifier, 0));
  }

  static int tabOf(Field field) {
    switch (field) {
      case Field::presetName:
        return VOQMainComponent::soundSettingsIndex;
      case Field::inputName:
      case Field::inputGain:
        return VOQMainComponent::inputsIndex;
      default:
        return VOQMainComponent::miscIndex;
    }
  }

  juce::Component& inputCell(int column) {
    auto* cell = mainComponent().inputs().getTable().getCellComponent(column, static_cast<int>(inputRow));
    if (cell == nullptr) throw std::runtime_error("no cell");
    return *cell->getChildComponent(0);
  }
  juce::Slider& inputGainSlider() {
    return dynamic_cast<juce::Slider&>(inputCell(VOQInputsComponent::gainColumn));
  }
  juce::Label& presetName() {
    return tabtest::child<juce::Label>(mainComponent().soundSettings().presetControls().column(presetColumn),
                                       "preset name text editor");
  }

  // Where the user clicks to type.
  juce::Component& fieldOf(Field field) {
    auto& setup = mainComponent().misc().setup();
    switch (field) {
      case Field::networkName:
        return setup.control(VOQSetupGroup::networkName);
      case Field::roomName:
        return mainComponent().misc().rooms().room(room).name;
      case Field::remoteId:
        return setup.control(VOQSetupGroup::remoteId);
      case Field::presetName:
        return presetName();
      case Field::inputName:
        return inputCell(VOQInputsComponent::nameColumn);
      case Field::inputGain:
        return *tabtest::childOfType<juce::Label>(inputGainSlider());
    }
    throw std::runtime_error("no field");
  }

  // What the window shows in the field.
  juce::String shown(Field field) {
    if (field == Field::inputGain) return juce::String(inputGainSlider().getValue(), 1);
    auto& component = fieldOf(field);
    if (auto* label = dynamic_cast<juce::Label*>(&component)) return label->getText(true);
    return dynamic_cast<juce::TextEditor&>(component).getText();
  }

  juce::String onBox(Field field) {
    switch (field) {
      case Field::networkName:
        return nameOf(box.value(3, 10));
      case Field::roomName:
        return nameOf(box.value(1, 8, {room}));
      case Field::remoteId:
        return juce::String(box.value(0, 3).at(1));
      case Field::presetName:
        return nameOf(box.value(2, 11, {presetColumn}));
      case Field::inputName:
        return nameOf(box.value(3, 0, {inputRow}));
      case Field::inputGain:
        return gainOf(box.value(3, 2, {inputRow}));
    }
    return {};
  }

  static juce::String inFile(Field field, const std::string& path) {
    voq_setup setup{};
    voq_inputs inputs{};
    voq_presets presets{};
    if (voq_config_load_setup(&setup, path.c_str(), VOQ_MODEL_VOQ08A) != VOQ_OK ||
        voq_config_load_inputs(&inputs, path.c_str(), VOQ_MODEL_VOQ08A) != VOQ_OK ||
        voq_config_load_presets(&presets, path.c_str()) != VOQ_OK)
      return "no file";
    switch (field) {
      case Field::networkName:
        return inputs.dlna_name;
      case Field::roomName:
        return setup.room_name[room];
      case Field::remoteId:
        return juce::String(setup.remote_id);
      case Field::presetName:
        return presets.presets[presetColumn].name;
      case Field::inputName:
        return inputs.inputs[inputRow].name;
      case Field::inputGain:
        return juce::String(inputs.inputs[inputRow].gain_dB, 1);
    }
    return {};
  }

  // Clicks the field and types the text over what it holds, one key each,
  // without Return, as UserInput::typeInto does.
  void typeWithoutReturn(Field field, const juce::String& text) {
    auto& target = fieldOf(field);
    ASSERT_TRUE(input.clickToFocus(target));
    auto& peer = *target.getPeer();
    peer.handleKeyPress(juce::KeyPress('a', Keys::commandModifier, 0));
    for (auto key : text) peer.handleKeyPress(juce::KeyPress(0, {}, key));
    testsupport::UserInput::settle();
    auto* editor = dynamic_cast<juce::TextEditor*>(juce::Component::getCurrentlyFocusedComponent());
    ASSERT_TRUE(editor != nullptr && (editor == &target || target.isParentOf(editor)))
        << "the focus left the field";
    EXPECT_EQ(editor->getText(), text);
  }

  bool press(const juce::KeyPress& key) { return input.press(window(), key); }
  bool choose(const juce::String& menu, const juce::String& item) {
    auto* bar = dynamic_cast<juce::MenuBarComponent*>(window().getMenuBarComponent());
    return bar != nullptr && input.chooseMenuItem(*bar, menu, item);
  }

  testsupport::UserInput input;
};

// A command that ends an edit, as the user gives it, with its dialogs
// answered so that it leaves the records as they are (Revert To Saved
// brings the last saved ones back).
struct EndingCommand {
  const char* name;
  std::function<void()> give;
  bool revertsToSaved = false;
};

class TypedEditsThenCommands : public TypedEdits {
 protected:
  static juce::KeyPress ctrl(char key, Keys extra = {}) {
    return juce::KeyPress(key, Keys(Keys::commandModifier | extra.getRawFlags()), 0);
  }
  std::vector<EndingCommand> commands(Field field) {
    return {
        {"Save As",
         [this] {
           ui->answerChooser(juce::File(path));
           if (juce::File(path).exists()) ui->expectAlert("File already exists", "*", "Overwrite");
           press(ctrl('s', Keys::shiftModifier));
         }},
        {"Save", [this] { press(ctrl('s')); }},
        {"Open, cancelled in the chooser",
         [this] {
           ui->answerChooser(std::nullopt);
           press(ctrl('o'));
         }},
        {"Revert To Saved", [this] { EXPECT_TRUE(choose("File", "Revert To Saved")); }, true},
        {"Revert, cancelled",
         [this] {
           ui->expectAlert("Revert Settings", "", "Cancel");
           EXPECT_TRUE(choose("VOQ", "Revert"));
         }},
        {"Loudspeaker Setup, cancelled",
         [this] {
           ui->expectAlert("Choose Loudspeaker Setup", "*", "Cancel");
           EXPECT_TRUE(choose("VOQ", "Loudspeaker Setup"));
         }},
        {"About, closed",
         [this] {
           ui->expectAlert("VOQ Configuration", "*", "Close");
           EXPECT_TRUE(choose("Help", "About ..."));
         }},
        {"another tab", [this, field] { press(ctrl(tabOf(field) == 0 ? '2' : '1')); }},
        {"window closed",
         [this] {
           const int before = app->quitRequests;
           window().getPeer()->handleUserClosingWindow();
           EXPECT_EQ(app->quitRequests, before + 1);
         }},
        {"Quit",
         [this] {
           const int before = app->quitRequests;
           press(ctrl('q'));
           EXPECT_EQ(app->quitRequests, before + 1);
         }},
    };
  }

  const std::string path = scratch.path("home/typed.voq");
};

// Typed fields × commands: each command finds the typed value in the
// records, so the box holds it, the field shows it and Save writes it.
TEST_F(TypedEditsThenCommands, EachCommandEndsTheEditAsReturnDoes) {
  startWithTwoRooms();
  for (const Field field : {Field::networkName, Field::roomName, Field::remoteId, Field::presetName,
                            Field::inputName, Field::inputGain}) {
    const char* const fieldNames[] = {"network name", "room name",  "remote ID",
                                      "preset name",  "input name", "input gain"};
    SCOPED_TRACE(fieldNames[static_cast<int>(field)]);
    juce::String saved;
    int k = 0;
    for (const auto& command : commands(field)) {
      SCOPED_TRACE(command.name);
      const auto typed = typedFor(field, k++);
      showTabOf(field);
      typeWithoutReturn(field, typed);
      command.give();
      EXPECT_EQ(ui->pendingExpectations(), 0u);
      const auto expected = command.revertsToSaved ? saved : typed;
      EXPECT_EQ(onBox(field), expected);
      EXPECT_EQ(shown(field), expected);
      press(ctrl('s'));
      EXPECT_EQ(inFile(field, path), expected);
      saved = expected;
    }
  }
}

// The tab shows the records again while a name is being typed (a click
// elsewhere commits a label's edit at once, a text field's only later): the
// name stays as typed and reaches the box.
TEST_F(TypedEdits, ARefreshKeepsTheNameBeingTyped) {
  const struct {
    const char* name;
    Field field;
    std::function<void()> refresh;
  } cases[] = {
      {"input name, window resized", Field::inputName,
       [this] { window().setBounds(window().getBounds().withTrimmedRight(40)); }},
      {"network name, volume dragged", Field::networkName,
       [this] {
         auto& volume = mainComponent().misc().controls().volumeSlider();
         input.drag(volume, {volume.getWidth() / 2, volume.getHeight() / 2},
                    {volume.getWidth() / 3, volume.getHeight() / 2});
       }},
      {"room name, a clarity gain dragged", Field::roomName,
       [this] {
         auto& gain = mainComponent().misc().clarity().band(0).reverbGain;
         input.drag(gain, {4, gain.getHeight() / 2}, {gain.getWidth() / 3, gain.getHeight() / 2});
       }},
  };
  startWithTwoRooms();
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    showTabOf(c.field);
    const auto typed = typedFor(c.field, k++);
    typeWithoutReturn(c.field, typed);
    c.refresh();
    EXPECT_EQ(shown(c.field), typed);
    if (delegate().getFilePath().isEmpty()) ui->answerChooser(juce::File(scratch.path("home/refreshed.voq")));
    press(juce::KeyPress('s', Keys::commandModifier, 0));
    EXPECT_EQ(onBox(c.field), typed);
  }
}

}  // namespace
