// Every edit on the Measurement page that makes the measurement useless
// asks first, typed and chosen with the keyboard and the mouse as a user
// does: "Cancel" keeps the measurement and shows the stored value again,
// "Continue" takes the value and drops the measurement.

#include <cstring>
#include <functional>

#include "measurement_page_fixture.h"

namespace {

const char* const kDeleteMeasurementQuestion = "Are you sure you want to delete existing measurement?";

struct DiscardingEdit {
  const char* control;
  // Makes the edit as a user does; false when it could not be made.
  std::function<bool()> edit;
  // What the control shows.
  std::function<juce::String()> shown;
  // The edit's value is in the settings.
  std::function<bool(const MeasurementSettings&)> taken;
};

class DiscardQuestions : public MeasurementPageTest {
 protected:
  DiscardingEdit typedIntoSlider(const char* control, PageChild index, const char* typed,
                                 float MeasurementSettings::*field) {
    return {control, [=] { return input.typeInto(valueBox(index), typed); },
            [=] { return valueBox(index).getText(); },
            [=](const MeasurementSettings& m) { return m.*field == juce::String(typed).getFloatValue(); }};
  }
  DiscardingEdit typedIntoCount(const char* control, PageChild index, const char* typed,
                                int32_t MeasurementSettings::*field) {
    return {control, [=] { return input.typeInto(label(index), typed); },
            [=] { return label(index).getText(); },
            [=](const MeasurementSettings& m) { return m.*field == juce::String(typed).getIntValue(); }};
  }
};

TEST_F(DiscardQuestions, EveryEditThatDiscardsTheMeasurementAsksFirst) {
  const DiscardingEdit edits[] = {
      typedIntoSlider("Sweep Length", sweepLengthSlider, "3", &MeasurementSettings::sweep_len_s),
      typedIntoSlider("Sweep Pad", sweepPadSlider, "2", &MeasurementSettings::sweep_pad_s),
      typedIntoSlider("Wait before measuring", waitSlider, "4", &MeasurementSettings::wait),
      {"Low Cut", [this] { return input.typeInto(valueBox(lowCutSlider), "200"); },
       [this] { return valueBox(lowCutSlider).getText(); },
       [](const MeasurementSettings& m) { return m.low_cut_spk_Hz[0] == 200.0f; }},
      typedIntoCount("microphone positions", micCountValue, "5", &MeasurementSettings::nchan_mic),
      // Built hidden; shown here to reach it with the keyboard.
      typedIntoCount("loudspeaker positions", speakerCountValue, "2", &MeasurementSettings::nchan_spk),
      {"position preset", [this] { return input.chooseComboItem(comboBox(positionsBoxChild), "Standard"); },
       [this] { return comboBox(positionsBoxChild).getText(); },
       [](const MeasurementSettings& m) { return m.mic_pos_preset == 1 && m.nchan_mic == 9; }},
  };
  buildOnScreen();
  label(speakerCountValue).setVisible(true);
  for (const DiscardingEdit& edit : edits) {
    for (const char* answer : {"Cancel", "Continue"}) {
      SCOPED_TRACE(std::string(edit.control) + ", " + answer);
      holdMeasurement();
      const std::vector<float> recording = programState().measurementData;
      const MeasurementSettings before = live();
      const juce::String shownBefore = edit.shown();

      ui->expectAlert("Measuring", kDeleteMeasurementQuestion, answer);
      ASSERT_TRUE(edit.edit());
      EXPECT_EQ(ui->pendingExpectations(), 0u);
      if (juce::String(answer) == "Cancel") {
        EXPECT_EQ(std::memcmp(&live(), &before, sizeof before), 0);
        EXPECT_EQ(std::memcmp(&working(), &before, sizeof before), 0);
        EXPECT_TRUE(programState().measurementData == recording);
        EXPECT_EQ(edit.shown(), shownBefore);
      } else {
        EXPECT_TRUE(edit.taken(live()));
        EXPECT_TRUE(edit.taken(working()));
        EXPECT_TRUE(programState().measurementData.empty());
        EXPECT_NE(edit.shown(), shownBefore);
      }
    }
  }
}

}  // namespace
