#pragma once
// The Misc tab's "Info" group: the box's model with its hardware revision,
// the firmware, DSP, HDMI and network-module versions, and its IP and MAC
// addresses. The compact form has no network module and no addresses.

#include <array>

#include "VOQMiscControls.h"

class VOQInfoGroup final : public juce::GroupComponent {
 public:
  enum Item {
    model,
    firmwareVersion,
    dspVersion,
    hdmiVersion,
    networkModuleVersion,
    ipAddress,
    macAddress,
    itemCount
  };

  explicit VOQInfoGroup(const voq_misc::Form& form);
  ~VOQInfoGroup() override;

  void showVersion(const voq_version& version);
  void showNetwork(const voq_network_info& network);

  juce::Label& caption(Item item) { return captions[static_cast<size_t>(item)]; }
  juce::Label& value(Item item) { return values[static_cast<size_t>(item)]; }

 private:
  void show(Item item, const juce::String& text);

  std::array<juce::Label, itemCount> captions;
  std::array<juce::Label, itemCount> values;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VOQInfoGroup)
};
