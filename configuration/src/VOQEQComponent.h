#pragma once
// The editor of one equaliser band in an output strip: its type, the menu of
// channels the band is linked with, and frequency, gain and Q, enabled as
// the type needs them. It sends nothing itself: it tells its listener (the
// strip) which band changed.

#include <juce_gui_basics/juce_gui_basics.h>

#include "FreqSlider.h"
#include "QFactorSlider.h"
#include "voq.h"
#include "widgets/multiselect_combo_box.h"

class VOQEQComponent final : public juce::Component,
                             private juce::ComboBox::Listener,
                             private MultiselectComboBox::Listener,
                             private juce::Slider::Listener {
 public:
  class Listener {
   public:
    virtual ~Listener() = default;
    // Type, frequency, gain or Q changed by the user.
    virtual void eqBandChanged(int channelIndex, int bandIndex) = 0;
    // The user ticked or unticked a channel in the link menu.
    virtual void channelLinkChanged(int channelIndex, int bandIndex) = 0;
  };

  VOQEQComponent();
  ~VOQEQComponent() override;

  void setIndices(int channelIndex, int bandIndex);
  void addListener(Listener* listener) { listeners.add(listener); }

  // Shows a band's values without notifying anyone.
  void loadCell(const voq_eq_cell& cell);
  // The band as the controls show it.
  voq_eq_cell getCell() const;
  // Enables the sliders (with their labels) the selected type uses.
  void updateEnabledControls();

  juce::ComboBox& typeMenu() { return type; }
  MultiselectComboBox& linkMenu() { return link; }
  juce::Slider& frequencySlider() { return frequency; }
  juce::Slider& gainSlider() { return gain; }
  juce::Slider& qSlider() { return q; }

  void resized() override;

 private:
  void comboBoxChanged(juce::ComboBox*) override;
  void selectionChanged(MultiselectComboBox*) override;
  void sliderValueChanged(juce::Slider*) override;
  void tellEqBandChanged();

  juce::ComboBox type;
  MultiselectComboBox link{{}, MultiselectComboBox::Variant::configuration};
  FreqSlider frequency;
  juce::Label frequencyLabel{{}, "f"};
  juce::Slider gain;
  juce::Label gainLabel{{}, "g"};
  QFactorSlider q;
  juce::Label qLabel{{}, "q"};
  int channel = 0;
  int band = 0;
  juce::ListenerList<Listener> listeners;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VOQEQComponent)
};
