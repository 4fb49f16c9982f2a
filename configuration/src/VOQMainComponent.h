#pragma once
// The content of the main window: the four tabs Sound Settings, Inputs,
// Outputs and Misc with the logo at the right end of the tab bar. Its update
// operations are the one place through which the controller refreshes the
// tabs after a record changed.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "voq.h"

class VOQDelegate;
class VOQSoundSettingsComponent;
class VOQInputsComponent;
class VOQOutputsComponent;
class VOQControlsComponent;

class VOQMainComponent final : public juce::TabbedComponent {
 public:
  enum Tab { soundSettingsIndex = 0, inputsIndex, outputsIndex, miscIndex };
  static constexpr int tabBarDepth = 30;

  // Builds the logo and the four tabs for a window of this size.
  VOQMainComponent(VOQDelegate& delegate, int width, int height);
  ~VOQMainComponent() override;

  void paint(juce::Graphics& g) override;
  void paintOverChildren(juce::Graphics& g) override;
  void currentTabChanged(int newCurrentTabIndex, const juce::String& newCurrentTabName) override;

  // Refreshes the preset columns, the Inputs tab and the Misc tab's lists.
  void updatePresets();
  // Refreshes the Misc tab's controls with the given records, or fresh
  // copies of the program-wide ones where none is given.
  void updateControls(const voq_inputs* inputs, const voq_control* control, const voq_presets* presets);
  // Refreshes the Inputs tab and the Misc tab's input settings.
  void updateInputs();
  // Commits the edit in progress in any field of the four tabs, shown or
  // not, as Return does.
  void commitTypedEdits();

  VOQSoundSettingsComponent& soundSettings() { return *soundSettingsTab; }
  VOQInputsComponent& inputs() { return *inputsTab; }
  VOQOutputsComponent& outputs() { return *outputsTab; }
  VOQControlsComponent& misc() { return *miscTab; }

 private:
  std::unique_ptr<juce::Drawable> logo;
  std::unique_ptr<VOQSoundSettingsComponent> soundSettingsTab;
  std::unique_ptr<VOQInputsComponent> inputsTab;
  std::unique_ptr<VOQOutputsComponent> outputsTab;
  std::unique_ptr<VOQControlsComponent> miscTab;
  VOQDelegate* delegate;
};
