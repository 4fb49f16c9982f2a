#pragma once
// The "Misc" tab: controls (input, preset, volume, mute), the setup (display,
// remote, locks, output level, clarity tuning, rooms), the common input
// settings, the ad-hoc values, the box's identification and the channel map,
// in one fixed form. It keeps no record: every edit changes one field of a
// fresh copy of a program-wide record and hands it to the delegate, whose
// refresh puts the stored values back without notifications.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

#include "VOQChannelMapTable.h"
#include "voq.h"

class VOQDelegate;

class VOQControlsComponent final : public juce::Component,
                                   public juce::TextEditor::Listener,
                                   public juce::ComboBox::Listener,
                                   public juce::Slider::Listener,
                                   public juce::Button::Listener {
 public:
  // Builds, lays out for the model and hardware revision of the program's
  // version record and fills the tab (reading the network record while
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

  void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
  void textEditorFocusLost(juce::TextEditor& editor) override;
  void textEditorTextChanged(juce::TextEditor& editor) override;
  void sliderDragEnded(juce::Slider* slider) override;
  void comboBoxChanged(juce::ComboBox* comboBox) override;
  void sliderValueChanged(juce::Slider* slider) override;
  void buttonClicked(juce::Button* button) override;

 private:
  struct ClarityBand {
    juce::Label erCaption, reverbGainCaption, reverbTimeCaption;
    juce::Slider er, reverbGain, reverbTime;
    juce::Label heading;
  };
  struct Room {
    juce::TextEditor name;
    juce::Label gainCaption;
    juce::Slider gain;
    juce::ToggleButton mute;
    juce::Label caption;
    std::array<juce::Component*, 5> children() { return {&name, &gainCaption, &gain, &mute, &caption}; }
  };

  void createChildren();
  void placeChildren();
  void addItems();
  void hideForModel(int modelCode);
  void fill();
  void showNetworkInfo(const voq_network_info& info);
  void setRoomVisible(Room& room, bool visible);
  void setRoomEnabled(Room& room, bool enabled);
  // Commits a name editor: the sanitised text goes back into the editor
  // and to the box.
  void commitName(juce::TextEditor& editor);

  VOQDelegate* delegate;

  juce::GroupComponent groupClarity, groupInfo, groupSetup, groupControls;
  juce::Label labelPhonoType, labelUSBAudioClass, labelOutputLineLevel;
  juce::ComboBox comboBoxPhonoType, comboBoxUSBAudioClass, comboBoxOutputLineLevel;
  juce::Label labelCurrentInput;
  juce::ComboBox comboBoxCurrentInput;
  juce::Label labelDisplayBrightness, labelDisplaySleep, labelRemoteID;
  juce::Slider sliderBrightness;
  juce::Label labelRemotePairing;
  juce::ToggleButton toggleButtonRemotePairing, toggleButtonDisplaySleep;
  juce::TextEditor textEditorRemoteID;
  juce::Label labelVersionPIC, labelVersionDSP, labelModel, labelVersionHDMI, labelVersionNMR, labelIPAddress,
      labelMacAddress;
  juce::Label textModel, textVersionPIC, textVersionDSP, textVersionHDMI, textVersionNMR, textIPAddress,
      textMACAddress;
  juce::Label labelStandbyLED;
  juce::Slider sliderStandbyLED;
  juce::Label labelCurrentPreset;
  juce::ComboBox comboBoxPreset;
  juce::Label labelNetworkName;
  juce::TextEditor textEditorDLNAName;
  juce::Label labelLockSettings;
  juce::ToggleButton toggleButtonLockSettings;
  juce::Label labelAnalogFilter;
  juce::ComboBox comboBoxAnalogFilter;
  juce::GroupComponent groupChannelMap;
  VOQChannelMapTable channelMap;
  juce::ToggleButton toggleClarityTuning;
  std::array<ClarityBand, VOQ_CLARITY_BANDS> bands;
  juce::GroupComponent groupRooms, groupAdhoc;
  juce::Label labelAdhocSub;
  juce::Slider sliderAdhocSub;
  juce::Label labelAdhocBalance;
  juce::Slider sliderAdhocBalance;
  std::array<Room, VOQ_ROOMS> rooms;
  juce::Label labelVolume;
  juce::ToggleButton toggleButtonMute;
  juce::Slider sliderVolume;
  juce::ToggleButton toggleVolumeLock;
  juce::Label labelForgetChanges;
  juce::ToggleButton toggleForgetChanges;
  juce::Label labelOutputDigital;
  juce::ComboBox comboBoxOutputDigital;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VOQControlsComponent)
};
