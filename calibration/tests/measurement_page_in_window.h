#pragma once
// The program in its window (calibration_fixture.h) with the Measurement
// page worked as a user works it: its widgets found by their place among the
// page's children (measurement_page_fixture.h), typed into and clicked, the
// menus chosen from the bar and the shortcuts pressed on the window.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "MeasurementComponent.h"
#include "calibration_fixture.h"
#include "measurement_page_fixture.h"
#include "registered_page.h"
#include "testsupport/scratch.h"
#include "testsupport/user_input.h"

class MeasurementPageInWindow : public CalibrationApp {
 protected:
  using CalibrationApp::CalibrationApp;

  MeasurementComponent& page() {
    return registeredPageIn<MeasurementComponent>(delegate().measurementComponent);
  }
  template <typename Widget>
  Widget& child(PageChild index) {
    return dynamic_cast<Widget&>(*page().getChildComponent(index));
  }
  juce::Label& valueBox(PageChild slider) {
    for (auto* c : child<juce::Slider>(slider).getChildren())
      if (auto* box = dynamic_cast<juce::Label*>(c)) return *box;
    throw std::logic_error("a slider without a value box");
  }

  // Ctrl and the key on the window; the dialogs it leads to were all expected.
  void press(juce::juce_wchar key) {
    ASSERT_TRUE(input.press(window(), juce::KeyPress(key, juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ(ui->pendingExpectations(), 0u);
  }
  void chooseMenuItem(const juce::String& menu, const juce::String& item) {
    auto& bar = dynamic_cast<juce::MenuBarComponent&>(*window().getMenuBarComponent());
    ASSERT_TRUE(input.chooseMenuItem(bar, menu, item)) << menu << " > " << item;
  }

  void typeIntoSlider(PageChild slider, const char* text) {
    ASSERT_TRUE(input.typeInto(valueBox(slider), text));
  }
  void typeIntoLabel(PageChild label, const char* text) {
    ASSERT_TRUE(input.typeInto(child<juce::Label>(label), text));
  }
  void typeNames(const char* names) {
    ASSERT_TRUE(input.typeInto(child<juce::TextEditor>(micNamesEditor), names));
  }
  void chooseItem(PageChild box, const juce::String& item) {
    ASSERT_TRUE(input.chooseComboItem(child<juce::ComboBox>(box), item)) << item;
  }
  // "Load Mic Cal ..." with a microphone curve chosen.
  void loadMicCalibration() {
    const std::string curve = scratch.path("mic.txt");
    ASSERT_TRUE(testsupport::writeFile(curve, "20 1.5\n1000 0\n20000 -2.5\n"));
    ui->answerChooser(juce::File(curve));
    testing::internal::CaptureStdout();
    input.click(child<juce::Button>(loadMicCalButton));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(programState().live.measurement.mic_cal_loaded, 1);
  }

  testsupport::UserInput input;
};
