#pragma once
// The controller's menu commands against the simulated VOQ08A, sound card
// and room (the measurement rig), with the program's preferences in the
// scratch folder. Tests run a command as the command manager would.

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "CALDelegateInternals.h"
#include "CALPreferences.h"
#include "measurement_rig.h"

class CommandRig : public MeasurementRig {
 protected:
  // The change types the controller announced, in order.
  struct ChangeLog final : CALDelegate::Listener {
    void delegateChanged(int changeType) override { types.push_back(changeType); }
    std::vector<int> types;
  };

  CommandRig() { installPreferences(&preferences); }
  ~CommandRig() override {
    if (delegate) delegate->removeListener(&changes);
    installPreferences(nullptr);
  }

  bool run(juce::CommandID command) {
    return delegate->perform(juce::ApplicationCommandTarget::InvocationInfo(command));
  }

  // A controller without a box, on the program type of the model.
  void startOffline(int softwareType = 8000) {
    delegate = std::make_unique<CALDelegate>();
    internals(*delegate).softwareType = softwareType;
    listen();
  }
  // Records what the current controller announces from now on.
  void listen() {
    changes.types.clear();
    delegate->addListener(&changes);
  }
  // What was announced since the last call.
  std::vector<int> announced() { return std::exchange(changes.types, {}); }
  // Whether the announcements since the last call end with these types.
  bool announcedLast(const std::vector<int>& types) {
    const std::vector<int> seen = announced();
    return seen.size() >= types.size() && std::equal(types.begin(), types.end(), seen.end() - types.size());
  }

  juce::String lastDataFileDirectory() const {
    return preferences.getValue(CALPreferences::lastDataFileDirectoryKey);
  }

  CALPreferences preferences{"VOQ Calibration"};
  ChangeLog changes;
};
