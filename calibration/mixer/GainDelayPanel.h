#pragma once
// The mixer's gain and delay panel: a header with the trims' switch, the
// delay-sync switch, the link combo (not linked, the shown link presets,
// channels on/off, solo, "Edit Presets...") and the limiter combo, above a
// scrolling list of one channel strip per loudspeaker.

#include <juce_gui_basics/juce_gui_basics.h>

#include "MixerPanel.h"
#include "VOQCompactChannelControlComponent.h"

class GainDelayPanel final : public MixerPanel,
                             public juce::Button::Listener,
                             public juce::ComboBox::Listener {
 public:
  // Link combo ids beside the presets' (preset j at j + 2).
  enum LinkItem { notLinkedItem = 1, onOffItem = 12, soloItem = 13, editPresetsItem = 14 };
  static constexpr int headerHeight = 40;
  static constexpr int emptyStripsWidth = 300;  // the strip list without strips
  static constexpr int emptyStripsHeight = 24;

  explicit GainDelayPanel(CALDelegate& controller);
  ~GainDelayPanel() override;

  // New strips from the project's loudspeakers, then a refresh and layout.
  void rebuildChannelStrips();
  // Sets strips, switches and combos from the working copy without
  // notification.
  void updateGUI();

  // What the mixer pane and the page layout read: the strip count, the
  // list's width (the first strip's, 300 without strips) and the first
  // strip's height (24 without strips).
  int getNumStrips() const { return strips.getNumStrips(); }
  int getStripListWidth() const { return strips.getWidth(); }
  int getStripHeight() const;
  juce::Viewport& getViewport() { return viewport; }
  VOQCompactChannelControlComponent& getStrips() { return strips; }
  juce::ToggleButton& getApplyToggle() { return applyToggle; }
  juce::ToggleButton& getDelaySyncToggle() { return delaySyncToggle; }
  juce::ComboBox& getLinkCombo() { return linkCombo; }
  juce::ComboBox& getLimiterCombo() { return limiterCombo; }

  void resized() override;
  void buttonClicked(juce::Button* button) override;
  void comboBoxChanged(juce::ComboBox* box) override;

 private:
  juce::StringArray channelNames;
  VOQCompactChannelControlComponent strips;
  juce::GroupComponent group{"group GainDelay"};
  juce::Viewport viewport{"channels viewport"};
  juce::ToggleButton applyToggle{"apply gain/delay toggle button"};
  juce::ToggleButton delaySyncToggle{"LR delay sync toggle button"};
  juce::ComboBox linkCombo{"link combo box"};
  juce::ComboBox limiterCombo{"limiter combo box"};

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GainDelayPanel)
};
