// Keys typed quickly on the keyboard, through the X server, while only the
// program's message loop runs: each shows at once, and so does the command
// after them, with no further event from the server (nobody moves the mouse).

#include <algorithm>
#include <memory>

#include "MeasurementComponent.h"
#include "calibration_fixture.h"
#include "measurement_page_fixture.h"
#include "project_file.h"
#include "registered_page.h"
#include "testsupport/user_input.h"
#include "widgets/label_value.h"

namespace {

using Keys = juce::ModifierKeys;

// How long a key may take to show, and a saved project to be written.
constexpr double keyShownMs = 100;
constexpr int savedWithinMs = 1000;
// The pause before Ctrl+S: long enough for everything the keys led to.
constexpr int pauseBeforeSaveMs = 1500;

// The input channel offset the project file holds, or -1.
int offsetInFile(const std::string& path) {
  auto saved = std::make_unique<ProjectState>();
  return readProjectSettings(path.c_str(), *saved) == 0 ? saved->measurement.input_offset : -1;
}

class KeysTypedQuickly : public CalibrationApp, public ::testing::WithParamInterface<int> {};

TEST_P(KeysTypedQuickly, ShowAtOnceInInputChannelOffsetAndCtrlSSavesThem) {
  const int gapMs = GetParam();
  start();
  auto& page = registeredPageIn<MeasurementComponent>(delegate().measurementComponent);
  auto& inputOffset = dynamic_cast<LabelValue&>(*page.getChildComponent(inputOffsetValue));
  const auto project = scratch.path("typed.voqc");
  testsupport::UserInput input;
  ui->answerChooser(juce::File(project));
  input.press(window(), juce::KeyPress('s', Keys::commandModifier, 0));
  const int before = offsetInFile(project);
  ASSERT_GE(before, 0) << "not saved";
  // Typed over the number the editor opens with; the page holds it to the
  // card's inputs.
  const juce::String typed = "12";
  const int expected = std::min(typed.getIntValue(), static_cast<int>(inputOffset.getMaximum()));
  ASSERT_NE(expected, before);
  ASSERT_TRUE(input.clickToFocus(inputOffset));
  ASSERT_NE(inputOffset.getCurrentTextEditor(), nullptr);

  const auto shownAfter = testsupport::UserInput::typeQuickly(typed, gapMs, [&inputOffset] {
    auto* editor = inputOffset.getCurrentTextEditor();
    return editor != nullptr ? editor->getText() : juce::String();
  });
  for (size_t k = 0; k < shownAfter.size(); ++k) {
    EXPECT_GE(shownAfter[k], 0) << "key " << k << " never showed";
    EXPECT_LE(shownAfter[k], keyShownMs) << "key " << k;
  }

  testsupport::pumpMessagesUntil([] { return false; }, pauseBeforeSaveMs);
  ASSERT_TRUE(testsupport::UserInput::strikeKey(juce::KeyPress('s', Keys::ctrlModifier, 0)));
  EXPECT_TRUE(
      testsupport::pumpMessagesUntil([&] { return offsetInFile(project) == expected; }, savedWithinMs))
      << "the file holds " << offsetInFile(project);
  EXPECT_EQ(ui->pendingExpectations(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Gaps, KeysTypedQuickly, ::testing::Values(10, 20, 30),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "ms";
                         });

}  // namespace
