#pragma once
// The Demo page: numbered songs from a folder ("S<n> <name>.wav"), one audio
// file or the sound card's input, played through the controller's test-signal
// playback with a mixer preset chosen from a column of buttons, volume steps
// and a transport. The main component builds it and never shows it.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "CALDelegate.h"
#include "DemoPage.h"
#include "PanelControls.h"

class DemoComponent final : public juce::Component,
                            public DemoPage,
                            public juce::MultiTimer,
                            public juce::Button::Listener,
                            public juce::Slider::Listener,
                            public juce::ComboBox::Listener {
 public:
  static constexpr int maxSongs = 8;
  static constexpr int audioFileSlot = 8;
  static constexpr int inputToggleItem = 100;

  // The children, numbered in the order they are built (child n - 1).
  enum Child {
    startStopButton = 1,
    transportSlider,
    firstSongButton,
    songCaption = firstSongButton + maxSongs,
    firstPresetButton,
    presetCaption = firstPresetButton + maxSongs,
    volumeCaption,
    outputCaption,
    outputList,
    audioFileButton,
    volumeUpButton,
    volumeDownButton,
    skipForwardButton,
    skipBackButton,
    timeReadOut,
    rangeStartLabel,
    rangeEndLabel,
    setSongsButton,
    autoOpenToggle,
    aboutButton,
    openProjectButton,
    inputCaption,
    inputList,
    asioToggle,
    volumeReadOut,
    volumeUp3Button,
    volumeDown3Button
  };

  explicit DemoComponent(CALDelegate& delegate);
  ~DemoComponent() override;

  void mouseUp(const juce::MouseEvent& event) override;
  void paint(juce::Graphics& g) override;
  void resized() override;
  void timerCallback(int timerId) override;
  void buttonClicked(juce::Button* button) override;
  void sliderValueChanged(juce::Slider* slider) override;
  void comboBoxChanged(juce::ComboBox* box) override;

  void updateGUI();
  // Loads the song of a slot into the controller's WAV input.
  void loadSong(int slot);
  void loadSelectedSong() override;
  // Lists the songs of the folder stored under "lastDEMOdirectory".
  void scanSongsDirectory();
  void updateTimeDisplay(bool setRange);

  template <typename T>
  T& child(int number) const {
    return controls->at<T>(number);
  }

  int songIndex = 0;    // the selected slot: 0 to 7 a song, 8 the audio file
  int loadedSong = -1;  // the slot whose audio is loaded; -1 none
  int numSongs = 0;
  juce::String songNames[maxSongs];
  juce::File songFiles[maxSongs];  // the scanned file of each song
  juce::String songsDirectory;

 private:
  bool playing() const;
  bool headphoneRouting() const;
  void selectCurrentOutput();
  void selectCurrentInput();
  void setDeviceControlsEnabled(bool enabled);
  void fadeIn();
  void start();
  void switchSongIfNeeded();
  void changeVolume(float stepDb);
  void advanceSong();

  CALDelegate& delegate;
  std::unique_ptr<panels::PanelControls> controls;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DemoComponent)
};
