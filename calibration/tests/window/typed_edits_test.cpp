// Text typed into a field of the Measurement page and not yet ended with
// Return: a shortcut leaves the focus in the field, and the command, or the
// quit question, still finds the typed value in the project.

#include <functional>
#include <memory>
#include <string>

#include "MeasurementComponent.h"
#include "calibration_fixture.h"
#include "measurement_page_fixture.h"
#include "project_file.h"
#include "registered_page.h"
#include "testsupport/user_input.h"

namespace {

using Keys = juce::ModifierKeys;

struct TypedField {
  const char* label;
  PageChild child;
  // The microphone names show with the custom positions only.
  bool customPositions;
  const char* typed;
  // What the project holds of the field, as text.
  std::function<std::string(const ProjectState&)> held;
};

const TypedField typedFields[] = {
    {"InputChannelOffset", inputOffsetValue, false, "3",
     [](const ProjectState& project) { return std::to_string(project.measurement.input_offset); }},
    {"MicrophoneNames", micNamesEditor, true, "HALL",
     [](const ProjectState& project) { return std::string(project.measurement.names_mic[0]); }},
};

class TypedMeasurementField : public CalibrationApp, public ::testing::WithParamInterface<TypedField> {
 protected:
  void SetUp() override {
    start();
    if (GetParam().customPositions) {
      auto& positions = dynamic_cast<juce::ComboBox&>(*page().getChildComponent(positionsBoxChild));
      ASSERT_TRUE(input.chooseComboItem(positions, "Custom"));
    }
    save();
  }
  void save() {
    ui->answerChooser(juce::File(project));
    input.press(window(), juce::KeyPress('s', Keys::commandModifier, 0));
  }
  MeasurementComponent& page() {
    return registeredPageIn<MeasurementComponent>(delegate().measurementComponent);
  }
  // Clicks the field and types over what it holds, without Return.
  void typeWithoutReturn() {
    auto* field = page().getChildComponent(GetParam().child);
    ASSERT_TRUE(input.clickToFocus(*field));
    auto* editor = dynamic_cast<juce::TextEditor*>(juce::Component::getCurrentlyFocusedComponent());
    ASSERT_NE(editor, nullptr);
    auto& peer = *editor->getPeer();
    peer.handleKeyPress(juce::KeyPress('a', Keys::commandModifier, 0));
    for (auto key : juce::String(GetParam().typed)) peer.handleKeyPress(juce::KeyPress(0, {}, key));
    testsupport::UserInput::settle();
    ASSERT_EQ(editor->getText(), GetParam().typed);
  }
  std::string inFile() {
    auto saved = std::make_unique<ProjectState>();
    return readProjectSettings(project.c_str(), *saved) == 0 ? GetParam().held(*saved) : "no file";
  }

  const std::string project = scratch.path("typed.voqc");
  testsupport::UserInput input;
};

TEST_P(TypedMeasurementField, CtrlSSavesTheTypedValue) {
  ASSERT_NE(inFile(), GetParam().typed);
  typeWithoutReturn();
  input.press(window(), juce::KeyPress('s', Keys::commandModifier, 0));
  EXPECT_EQ(inFile(), GetParam().typed);
}

TEST_P(TypedMeasurementField, TheQuitQuestionSeesTheTypedValue) {
  typeWithoutReturn();
  ui->expectAlert("Do you want to save the changes you made?", "*", "Save");
  EXPECT_TRUE(app->mayQuit());
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(inFile(), GetParam().typed);
}

INSTANTIATE_TEST_SUITE_P(Fields, TypedMeasurementField, ::testing::ValuesIn(typedFields),
                         [](const ::testing::TestParamInfo<TypedField>& info) { return info.param.label; });

}  // namespace
