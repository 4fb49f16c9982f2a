#pragma once
// Runs VOQ Configuration in the test process against the simulated box, in
// virtual time, with scripted dialogs.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "MainWindow.h"
#include "VOQControllerApplication.h"
#include "VOQDelegate.h"
#include "VOQDeviceState.h"
#include "VOQMainComponent.h"
#include "sim/box.h"
#include "sim/clock.h"
#include "testsupport/gui.h"
#include "testsupport/scratch.h"

// The title of the dialog after a failed transfer.
inline constexpr const char* communicationError = "An error occured while communicating with VOQ.\n";

class ConfigurationApp : public ::testing::Test {
 protected:
  ConfigurationApp() { unsetenv("VOQ_SIMULATE"); }
  ~ConfigurationApp() override { stop(); }

  // Answers for the start-up of an absent box: offline with this model
  // button.
  void expectOfflineStart(const juce::String& modelButton) {
    ui->expectAlert("Can not connect to VOQ", "*", "Continue Offline");
    ui->expectAlert("VOQ model", "*", modelButton);
  }

  // Starts with the box unplugged, offline on this model button.
  void startOffline(const juce::String& modelButton) {
    box.setPresence(sim::Presence::Absent);
    expectOfflineStart(modelButton);
    start();
  }

  void start() {
    app = std::make_unique<VOQControllerApplication>();
    app->initialise({});
  }
  // Starts connected to the box with the tab at `tabIndex` shown, then
  // forgets what the start-up sent.
  void startConnectedOn(int tabIndex) {
    start();
    ASSERT_TRUE(state().connected());
    mainComponent().setCurrentTabIndex(tabIndex);
    box.clearLogs();
  }
  void stop() {
    if (!app) return;
    app->shutdown();
    app.reset();
    resetVOQDeviceState();
  }

  VOQControllerApplication::MainWindow& window() { return *app->getMainWindow(); }
  VOQDelegate& delegate() { return window().getDelegate(); }
  VOQMainComponent& mainComponent() { return *delegate().getMainComponent(); }
  VOQDeviceState& state() { return voqState(); }

  bool invoke(juce::CommandID command) { return app->getCommandManager()->invokeDirectly(command, false); }
  bool isEnabled(juce::CommandID command) {
    juce::ApplicationCommandInfo info(command);
    delegate().getCommandInfo(command, info);
    return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
  }

  // Titles of the alerts shown so far, in order.
  juce::StringArray alertTitles() {
    juce::StringArray titles;
    for (const auto& shown : ui->shown())
      if (shown.kind == "alert") titles.add(shown.title);
    return titles;
  }
  int count(const juce::String& kind, const juce::String& title) {
    int n = 0;
    for (const auto& shown : ui->shown()) n += shown.kind == kind && shown.title == title;
    return n;
  }

  testsupport::ScratchEnvironment scratch;
  sim::VirtualClockScope clock;
  sim::Box box{sim::defaultPersona(VOQ_MODEL_VOQ08A)};
  sim::BoxBackendScope backend{box};
  testsupport::ScriptedUiForTest ui;
  std::unique_ptr<VOQControllerApplication> app;
};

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
