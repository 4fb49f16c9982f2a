#pragma once
// VOQ Calibration as a new user meets it: the program started with
// --simulate (the simulated VOQ16A, sound card and room of the program
// itself) and worked only through what a user touches, with a screenshot
// after each step. Checks compare with the simulators' ground truth.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CALPreferences.h"
#include "CALProgramState.h"
#include "CalibrationToolApplication.h"
#include "MainComponent.h"
#include "MainWindow.h"
#include "MeasurementComponent.h"
#include "MidiPortBackend.h"
#include "calibration_fixture.h"
#include "playrec.h"
#include "registered_page.h"
#include "sim/simulated_audio.h"
#include "testsupport/gui.h"
#include "testsupport/program_fixture.h"
#include "testsupport/user_input.h"
#include "udp_ports.h"

namespace first_run {

// All components below root, depth first.
template <typename Visit>
void forEachComponent(juce::Component& root, Visit&& visit) {
  for (auto* child : root.getChildren()) {
    visit(*child);
    forEachComponent(*child, visit);
  }
}

// The n-th visible component of that type and component ID below root.
template <typename Widget>
Widget* findWidget(juce::Component& root, const juce::String& id, int n = 0) {
  Widget* found = nullptr;
  forEachComponent(root, [&](juce::Component& c) {
    if (found == nullptr && c.getComponentID() == id && c.isShowing())
      if (auto* widget = dynamic_cast<Widget*>(&c); widget && n-- == 0) found = widget;
  });
  return found;
}

// Two records hold the same values: every 32-bit word is the same, or both
// are floats equal within the six decimals a project file keeps of them.
// (An integer word that differs never passes: as floats, integers are
// denormals whose relative difference is large.)
template <typename Record>
::testing::AssertionResult sameValues(const Record& a, const Record& b) {
  static_assert(sizeof(Record) % 4 == 0);
  for (size_t i = 0; i < sizeof(Record); i += 4) {
    uint32_t wa, wb;
    std::memcpy(&wa, reinterpret_cast<const char*>(&a) + i, 4);
    std::memcpy(&wb, reinterpret_cast<const char*>(&b) + i, 4);
    if (wa == wb) continue;
    float fa, fb;
    std::memcpy(&fa, &wa, 4);
    std::memcpy(&fb, &wb, 4);
    if (std::fabs(fa - fb) <= 5e-7f * std::max(1.0f, std::max(std::fabs(fa), std::fabs(fb))) &&
        std::fabs(fa) > 1e-30f)
      continue;
    return ::testing::AssertionFailure() << "they differ at byte " << i << ": " << fa << " against " << fb;
  }
  return ::testing::AssertionSuccess();
}

class FirstRun : public testsupport::ProgramFixture<CalibrationUnderTest> {
 protected:
  ~FirstRun() override { stop(); }

  // The hidden in-car page listens on free ports, not on the defaults.
  void start(const juce::String& simulate = "--simulate") {
    CALPreferences preferences("VOQ Calibration");
    preferences.setValue(CALPreferences::lastReceivePortKey, udpports::freePort());
    preferences.setValue(CALPreferences::lastReceivePort2Key, udpports::freePort());
    ProgramFixture::start(simulate);
  }
  void stop() override {
    if (!app) return;
    ProgramFixture::stop();
    resetProgramState();
    playrec_terminate();
    Midi::installPortBackend(nullptr);  // --simulate installed the simulated head tracker
  }

  CalibrationToolApplication::MainWindow& window() { return *app->getMainWindow(); }
  MainComponent& mainComponent() { return *window().getMainComponent(); }
  sim::SimulatedAudio& simulation() { return *app->getSimulation(); }
  juce::MenuBarComponent& menuBar() {
    return dynamic_cast<juce::MenuBarComponent&>(*window().getMenuBarComponent());
  }
  MeasurementComponent& measurementPage() {
    return registeredPageIn<MeasurementComponent>(window().getDelegate().measurementComponent);
  }

  void screenshot(const std::string& step) { testsupport::saveSnapshot(window(), "first-run-" + step); }

  // Chooses a menu item as a user does; the test fails when it cannot.
  void choose(const juce::String& menu, const juce::String& item) {
    ASSERT_TRUE(input.chooseMenuItem(menuBar(), menu, item))
        << menu.toStdString() << " > " << item.toStdString();
  }

  // Clicks a tab of a tabbed component as a user does.
  void clickTab(juce::TabbedComponent& tabs, const juce::String& name) {
    const int index = tabs.getTabNames().indexOf(name);
    ASSERT_GE(index, 0) << name;
    input.click(*tabs.getTabbedButtonBar().getTabButton(index));
    ASSERT_EQ(tabs.getCurrentTabIndex(), index) << name;
  }

  // Names three microphone positions, plays a test sweep and measures them
  // all, as a new user does on the Measurement page, and checks each step.
  void measureThreePositions() {
    auto& page = measurementPage();
    auto* positions = findWidget<juce::ComboBox>(page, "measurement positions combo box");
    ASSERT_NE(positions, nullptr);
    ASSERT_TRUE(input.chooseComboItem(*positions, "Custom"));
    EXPECT_EQ(positions->getText(), "Custom");
    auto* count = findWidget<juce::Label>(page, "Number of microphone positions");
    ASSERT_NE(count, nullptr);
    ASSERT_TRUE(input.typeInto(*count, "3"));
    // The page takes a typed value when its field loses the focus.
    testsupport::pumpMessagesUntil([] { return programState().live.measurement.nchan_mic == 3; }, patienceMs);
    EXPECT_EQ(programState().live.measurement.nchan_mic, 3);
    auto* names = findWidget<juce::TextEditor>(page, "labels text editor");
    ASSERT_NE(names, nullptr);
    ASSERT_TRUE(input.typeInto(*names, "Sofa left, Sofa centre, Sofa right"));
    testsupport::pumpMessagesUntil(
        [] { return std::strcmp(programState().live.measurement.names_mic[1], "Sofa centre") == 0; },
        patienceMs);
    EXPECT_STREQ(programState().live.measurement.names_mic[1], "Sofa centre");
    screenshot("2-positions");

    auto* testSweep = findWidget<juce::TextButton>(page, "test sweep");
    ASSERT_NE(testSweep, nullptr);
    input.click(*testSweep);
    auto* peak = findWidget<juce::Label>(page, "peak label", 0);
    ASSERT_NE(peak, nullptr);
    EXPECT_TRUE(peak->getText().matchesWildcard("Peak: -*.? dBfs", false)) << peak->getText();
    screenshot("2-test-sweep");

    const auto& measured = programState().live.measurement;
    for (int d = 0; d < measured.nchan_mic; ++d)
      ui->expectAlert("Measuring",
                      "Get ready to measure microphone position: " + juce::String(d + 1) + " (" +
                          measured.names_mic[d] + ")",
                      "Continue", [this, d](juce::Component*) { simulation().room().setPosition(d); });
    ui->expectAlert("Measuring", "All measurements done.", "Continue");
    auto* measure = findWidget<juce::TextButton>(page, "new measurement button");
    ASSERT_NE(measure, nullptr);
    input.click(*measure);
    ASSERT_FALSE(programState().measurementData.empty());
    // Each loudspeaker switched in turn at every position (mode 2 + output),
    // and the box out of measurement at the end.
    std::vector<int> modes, expected;
    for (const auto& record : simulation().box().modeLog()) modes.push_back(record.mode);
    for (int d = 0; d < measured.nchan_mic; ++d)
      for (int j = 0; j < measured.nchan_spk; ++j) expected.push_back(2 + measured.chmap_spk[j]);
    EXPECT_NE(std::search(modes.begin(), modes.end(), expected.begin(), expected.end()), modes.end());
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.back(), 0);
    screenshot("2-measured");
  }

  static constexpr int patienceMs = testsupport::UserInput::patienceMs;

  testsupport::UserInput input;
};

}  // namespace first_run
