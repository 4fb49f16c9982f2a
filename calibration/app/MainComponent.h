#pragma once
// The main window's content: the tabs "Measurement" (0), "Tuning" (1) and
// "Testing" (2), the preset combo box in the tab row, through which the user
// switches the mixer between the main configuration and a mixer preset, and
// the logo over the right end of the tab row. It also builds the Demo and
// in-car pages, which are never shown, and four controls it hides.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "CALDelegate.h"
#include "MainTabs.h"

class AudioComponent;
class CalibrateLayoutComponent;
class DemoComponent;
class MeasurementComponent;
class NORVComponent;

class MainComponent final : public juce::TabbedComponent,
                            public MainTabs,
                            public CALDelegate::Listener,
                            private juce::Slider::Listener,
                            private juce::ComboBox::Listener,
                            private juce::Button::Listener {
 public:
  // Preset combo ids: the main configuration, preset n (0..9) at n + 2, and
  // the two dialogs.
  enum PresetItem {
    mainConfigurationItem = 1,
    firstPresetItem = 2,
    editPresetsItem = 12,
    copyPresetsItem = 13
  };
  static constexpr juce::uint32 selectedTabColour = 0xff63a8ff;
  static constexpr int tabBarDepth = 30;

  explicit MainComponent(CALDelegate& delegate);
  ~MainComponent() override;

  void paint(juce::Graphics& g) override;
  void paintOverChildren(juce::Graphics& g) override;
  void resized() override;
  void currentTabChanged(int newCurrentTabIndex, const juce::String& newCurrentTabName) override;
  void delegateChanged(int changeType) override;
  int getMainTabIndex() const override { return getCurrentTabIndex(); }
  void showMainTab(int index) override { setCurrentTabIndex(index); }

  // Refills the preset combo and the hidden volume slider from the working
  // copy; no notification.
  void updatePresetCombo();

  juce::ComboBox& getPresetCombo() { return presetCombo; }
  CalibrateLayoutComponent& getTuningPage() { return *tuningPage; }

 private:
  void sliderValueChanged(juce::Slider* slider) override;
  void comboBoxChanged(juce::ComboBox* combo) override;
  void buttonClicked(juce::Button* button) override;
  void choosePreset(int itemId);

  CALDelegate& delegate;
  std::unique_ptr<juce::Drawable> logo;
  std::unique_ptr<MeasurementComponent> measurementPage;
  std::unique_ptr<CalibrateLayoutComponent> tuningPage;
  std::unique_ptr<AudioComponent> testingPage;
  std::unique_ptr<DemoComponent> demoPage;
  std::unique_ptr<NORVComponent> inCarPage;
  juce::Label confidentialLabel{"confidential label", "Proprietary and Confidential"};
  juce::Label volumeLabel{"volume label", "Volume"};
  juce::Slider volumeSlider{"volume slider"};
  juce::ComboBox presetCombo{"preset combo box"};
  juce::TextButton sendButton{"button"};
};
