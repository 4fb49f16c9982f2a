#pragma once
// The in-car tuning page: plays a song through the auralization of a
// measured car (a measurement project), mixed with the road noise of a road
// and speed, from a data folder of numbered files ("C1 Sedan.voqc",
// "S1 Jazz.wav", "R1 Asphalt.wav"); it is driven by a listening application
// over OSC (connection 1) and sends the mixer record to a DSP application
// (connection 2). The main component builds it and never shows it.
//
// Sources: NORVComponent.cpp (construction, connection settings, painting),
// NORVComponentData.cpp (data folder and loaders), NORVComponentRefresh.cpp
// (refresh and time display), NORVComponentEvents.cpp (control handlers),
// NORVComponentOsc.cpp (received messages and replies),
// NORVComponentTransmit.cpp (sending the parameters).
//
// The controls and the page's values are public: the controller and the
// tests reach them directly. Several controls share a component name, so
// nothing looks them up by name.

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_osc/juce_osc.h>

#include <array>
#include <cstdio>
#include <optional>

#include "CALDelegate.h"
#include "InCarPage.h"
#include "OscPeerReceiver.h"
#include "widgets/label_value.h"
#include "widgets/number_text.h"

// A connection's port field: typed text that is no whole number is
// refused; a number beyond the UDP ports is held to them.
class PortLabel final : public NumberEntryLabel {
 public:
  using NumberEntryLabel::NumberEntryLabel;
  static std::optional<int> portOf(const juce::String& text);

 protected:
  bool takesTypedText(const juce::String& typed) override { return portOf(typed).has_value(); }
};

class NORVComponent final : public juce::Component,
                            public InCarPage,
                            public juce::OSCReceiver::Listener<juce::OSCReceiver::MessageLoopCallback>,
                            public juce::MultiTimer,
                            public juce::Button::Listener,
                            public juce::Slider::Listener,
                            public juce::ComboBox::Listener,
                            public juce::Label::Listener {
 public:
  // Slots of itemNames.
  enum ItemSlots {
    songSlots = 0,
    songCapacity = 50,
    carSlots = 50,
    carCapacity = 30,
    speedSlots = 80,
    speedCapacity = 30,  // "Off" and 29 speeds
    roadSlots = 110,
    roadCapacity = 12,
    itemSlotCount = 122
  };
  // The song slot of a file chosen with "File ..." (one past the list).
  static constexpr int chosenFileSong = 50;
  // The preset list's item for the main settings.
  static constexpr int mainSettingsItem = 100;
  static constexpr const char* messageTitle = "NORV Auralization Tuning Tool";
  // Received parameter text kept per transfer at most.
  static constexpr long maxReceivedBytes = 1L << 20;

  explicit NORVComponent(CALDelegate& controller);
  ~NORVComponent() override;

  // ---- Data folder (NORVComponentData.cpp)
  void scanDataDirectory();
  // A position outside the family's list does nothing. loadCar opens the
  // car without the save question (its callers ask it); false when it did
  // not open, and the project open stays.
  void loadSong(int position);
  bool loadCar(int position);
  // The folder's car whose project is open, or -1.
  int openCarPosition() const;
  void loadRoad(int position);

  // ---- Refresh (NORVComponentRefresh.cpp)
  void updateGUI() override;
  void setControlsEnabled(bool enabled);
  void updateTimeDisplay(bool setRange);

  // ---- Transmission (NORVComponentTransmit.cpp)
  void sendDspParams();
  // The transmission of an open text: start, chunks, stop (also the tests'
  // way to send a text of their own).
  void transmitDspParams(FILE* text);

  // ---- Handlers (NORVComponentEvents.cpp)
  void updateHeadphoneSettings();
  // An asynchronous warning box through the UI services; returns at once.
  static void showMessage(const juce::String& text);

  void mouseUp(const juce::MouseEvent& event) override;
  void paint(juce::Graphics& g) override;
  void resized() override;
  void timerCallback(int timerID) override;
  void buttonClicked(juce::Button* button) override;
  void sliderValueChanged(juce::Slider* slider) override;
  void comboBoxChanged(juce::ComboBox* box) override;
  void labelTextChanged(juce::Label* label) override;

  // ---- OSC (NORVComponentOsc.cpp)
  void oscMessageReceived(const juce::OSCMessage& message) override;
  static void sendInt(juce::OSCSender& sender, const juce::String& address, int value);
  static void sendString(juce::OSCSender& sender, const juce::String& address, const juce::String& text);

  // ==== Members, in declaration order
  int sender1ConnectAttempted = 0, sender2ConnectAttempted = 0;
  // Each receiver obeys only its connection's host.
  juce::OSCSender sender1;
  OscPeerReceiver receiver1{*this};
  juce::OSCSender sender2;
  OscPeerReceiver receiver2{*this};
  int loadedSongIndex = -1;
  int songIndex = 0;
  int carIndex = 0;  // the car whose project is open; -1 for none
  int speedIndex = 0;
  int roadIndex = 0;
  float roadTrimDb = 6.0f;
  int carCount = 0, songCount = 0, speedCount = 1, roadCount = 0;
  juce::String itemNames[itemSlotCount];
  juce::String dataDirectory;
  int volume = 60;
  int balance = 0, bass = 0, treble = 0;
  int arncOn = 0, esgOn = 0, headTrackingOn = 0, carOn = 0, ecoOn = 0, subwooferOn = 0;
  // The 15 binaural-subwoofer values of NoiseSettings at the last refresh.
  struct BinauralSubMirror {
    float binaural_sub_dB, binaural_sub_ms, binaural_sub_ext_dB, binaural_sub_Hz, binaural_sub_Cthr_dB,
        binaural_sub_Cratio, binaural_sub_Lthr_dB;
    int32_t binaural_sub2_on;
    float binaural_sub2_dB, binaural_sub2_ms, binaural_sub2_ext_dB, binaural_sub2_Hz, binaural_sub2_Cthr_dB,
        binaural_sub2_Cratio, binaural_sub2_Lthr_dB;
  } noiseSettingsMirror{};
  int carReady = 0;
  CALDelegate& delegate;
  FILE* receiveFile = nullptr;
  int receivedChunkCount = 0;
  long receivedBytes = 0;
  // The handler of received messages: re-entry guard and the euler triple.
  int oscBusy = 0;
  int eulerStage = 0;
  float eulerYaw = 0.0f, eulerPitch = 0.0f, eulerRoll = 0.0f;
  // The file of each listed car, song and road, as scanned.
  juce::Array<juce::File> carFiles, songFiles, roadFiles;

  // ---- The 72 controls, in construction order
  juce::TextButton startStopButton{"start stop button"};
  juce::Slider transportSlider{"transport slider"};
  juce::Slider volumeSlider{"volume slider"};
  juce::Label songLabel{"label"}, presetLabel{"label"}, volumeLabel{"label"}, outputLabel{"output label"};
  juce::ComboBox outputComboBox{"output combo box"};
  juce::TextButton openWavButton{"open wav button"};
  juce::TextButton volumeUpButton{"text button"}, volumeDownButton{"text button"},
      skipForwardButton{"text button"}, skipBackButton{"text button"};
  juce::Label timeLabel{"label"}, startTimeLabel{"label"}, endTimeLabel{"label"};
  juce::Label seatLabel{"label"}, carLabel{"label"};
  juce::ComboBox songComboBox{"song combo box"}, presetComboBox{"preset combo box"},
      carComboBox{"car combo box"}, seatComboBox{"seat combo box"};
  juce::TextButton setDataButton{"start stop button"};
  juce::Label ipAddressCaption1{"new label"}, ipAddressValue1{"new label"};
  juce::Label sendPortCaption1{"new label"};
  PortLabel sendPortValue1{"new label"};
  juce::Label receivePortCaption1{"new label"};
  PortLabel receivePortValue1{"new label"};
  juce::Label pitchLabel{"new label"}, yawLabel{"new label"}, rollLabel{"new label"};
  juce::Label lowShelfLabel{"label"};
  LabelValue lowShelfGainValue{"value"}, lowShelfFrequencyValue{"value"};
  juce::Label highShelfLabel{"label"};
  LabelValue highShelfGainValue{"value"}, highShelfFrequencyValue{"value"};
  juce::ToggleButton headphonesEqToggle{"toggle button"};
  juce::Label configurationLabel{"label"};
  juce::Slider yawSlider{"volume slider"}, pitchSlider{"volume slider"}, rollSlider{"volume slider"};
  juce::ToggleButton headTrackingToggle{"toggle button"};
  juce::ToggleButton referenceToggle{"reference toggle button"};
  juce::Slider referenceGainSlider{"reference gain slider"};
  juce::ToggleButton ecoToggle{"toggle button"};
  juce::TextButton aboutButton{"about button"};
  juce::Label speedLabel{"label"};
  juce::ComboBox speedComboBox{"speed combo box"};
  juce::Label roadLabel{"label"};
  juce::ComboBox roadComboBox{"road"};
  juce::Slider balanceSlider{"balance slider"};
  juce::Label balanceLabel{"new label"};
  juce::Slider bassSlider{"bass gain slider"};
  juce::Label bassLabel{"new label"};
  juce::Slider trebleSlider{"treble gain slider"};
  juce::Label trebleLabel{"new label"};
  juce::ToggleButton arncToggle{"toggle button"}, esgToggle{"toggle button"},
      subwooferToggle{"toggle button"};
  juce::Label roadTrimLabel{"output label"};
  juce::Slider roadTrimSlider{"reference gain slider"};
  juce::ToggleButton carToggle{"toggle button"};
  juce::Label ipAddressCaption2{"new label"}, ipAddressValue2{"new label"};
  juce::Label sendPortCaption2{"new label"};
  PortLabel sendPortValue2{"new label"};
  juce::Label receivePortCaption2{"new label"};
  PortLabel receivePortValue2{"new label"};
  juce::Label connectionHeading1{"new label"}, connectionHeading2{"new label"};

 private:
  // NORVComponent.cpp
  void buildControls();
  void showConnectionSettings();
  void bindReceivers();
  // Connects sender 1 or 2 once per run to the controller's host and send port.
  void connectSenderOnce(int connection);

  // NORVComponentEvents.cpp
  void writePlaybackSettings();
  void fadeInPlayback();
  void fadeInRoadNoise();
  void setVolume(int step);
  void skip(float seconds);
  // False when the start was refused.
  bool startStopClicked();
  void chooseDataDirectory();
  // Whole seconds of a playback position; 0 without a song.
  int songSeconds(int samples) const;
  // Disabled while playback runs.
  std::array<juce::Component*, 5> playbackLockedControls();
  void carChanged(int position);
  void songChanged(int position);
  void seatChanged(int seat);
  void speedChanged(int position);
  void roadChanged(int position);
  void presetChanged();
  void outputDeviceChanged();
  void stopEverythingPlaying();

  // NORVComponentOsc.cpp
  // The remote never waits on the save question: over unsaved edits its car
  // change is refused, and its reply shows the car unchanged.
  void selectCarRemotely(int index);
  void handleConnection1(const juce::String& address, const juce::OSCArgument& argument);
  // A refused index command still gets its reply, which shows the selection
  // unchanged.
  void answerRefusedIndex(const juce::String& address);
  void receiveOrientation(const juce::String& address, float degrees);
  void handleConnection2(const juce::String& address, const juce::OSCArgument& argument);
  // Selects item `index` without notification and runs the list's handler;
  // with keepWhenOutside an index outside the list changes nothing.
  void selectRemotely(juce::ComboBox& box, int index, bool keepWhenOutside);
  void sendList(const juce::String& what, int count, const juce::StringArray& names, int index);
  void sendNames(const juce::String& what, int firstSlot, int count, int index);
  void sendComboList(const juce::String& what, juce::ComboBox& box);
  void sendSongTimes();
  void sendAllSent();
  void sendReplyA();
  void sendReplyB();
  void sendReplyC();
  void sendReplyD();
  void closeReceiveFile();

  // NORVComponentData.cpp
  void resetSpeedList();

  // NORVComponentRefresh.cpp
  void fillPresetList();
  void fillSeatList();
  void fillOutputList();
  void mirrorBinauralSub();
};

// The page, for code without a reference to it; null without a page.
extern NORVComponent* currentNORVComponent;
