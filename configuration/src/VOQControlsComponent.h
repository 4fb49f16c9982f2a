#pragma once
// The "Misc" tab: the groups Controls, Setup, Adhoc Settings, Clarity,
// Rooms / Zones, Channel Map and Info in one fixed form, chosen for the
// model and hardware revision when the tab is built, in a view that scrolls
// when the tab is smaller than the form. It keeps no record: every edit in a
// group changes one field of a fresh copy of a program-wide record and hands
// it to the delegate, whose refresh puts the stored values back without
// notifications.

#include <juce_gui_basics/juce_gui_basics.h>

#include "VOQAdhocGroup.h"
#include "VOQChannelMapTable.h"
#include "VOQClarityGroup.h"
#include "VOQControlsGroup.h"
#include "VOQInfoGroup.h"
#include "VOQRoomsGroup.h"
#include "VOQSetupGroup.h"

class VOQDelegate;

class VOQControlsComponent final : public juce::Component {
 public:
  // The size of the form, margins included.
  static constexpr int formWidth = 1028, formHeight = 660;

  // Builds the groups for the model and hardware revision of the program's
  // version record and fills them (reading the network record while
  // connected).
  explicit VOQControlsComponent(VOQDelegate& delegate);
  ~VOQControlsComponent() override;

  void paint(juce::Graphics& g) override;
  void resized() override;

  // Refresh operations: they set the controls without notifications.
  // Input and preset lists, volume, mute, common input settings.
  void updateControls(const voq_inputs& inputs, const voq_control& control, const voq_presets& presets);
  // Setup controls, channel map, enabling of rooms and sub gain.
  void updateSetup(const voq_setup& setup);
  // Model and version texts.
  void updateVersionInfo(const voq_version& version);

  VOQControlsGroup& controls() { return controlsGroup; }
  VOQSetupGroup& setup() { return setupGroup; }
  VOQAdhocGroup& adhoc() { return adhocGroup; }
  VOQClarityGroup& clarity() { return clarityGroup; }
  VOQRoomsGroup& rooms() { return roomsGroup; }
  juce::GroupComponent& channelMapGroup() { return channelMapFrame; }
  VOQChannelMapTable& channelMap() { return channelMapTable; }
  VOQInfoGroup& info() { return infoGroup; }
  juce::Viewport& view() { return viewport; }

 private:
  void fill();

  VOQDelegate& delegate;
  const voq_misc::Form form;
  VOQControlsGroup controlsGroup;
  VOQSetupGroup setupGroup;
  VOQAdhocGroup adhocGroup;
  VOQClarityGroup clarityGroup;
  VOQRoomsGroup roomsGroup;
  juce::GroupComponent channelMapFrame;
  VOQChannelMapTable channelMapTable;
  VOQInfoGroup infoGroup;
  // The groups in form coordinates, viewed through the viewport.
  juce::Component content;
  juce::Viewport viewport;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VOQControlsComponent)
};
