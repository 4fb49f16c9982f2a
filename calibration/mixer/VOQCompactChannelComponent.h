#pragma once
// One loudspeaker channel's row of the gain and delay panel: name, speaker
// size, polarity, gain trim and delay trim. Every edit goes into the
// controller's working mixer record and is applied at once with
// announcement; while a link preset is active, gain, delay and polarity
// reach the channel's linked channels too. A click on the name toggles the
// channel (on/off mode), solos it (solo mode) or opens the link menu (a link
// preset), applied through the live main settings.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "CALDelegate.h"
#include "channel_links.h"
#include "widgets/slider_with_end_points.h"

class VOQCompactChannelComponent final : public juce::Component,
                                         public juce::ComboBox::Listener,
                                         public juce::Button::Listener,
                                         public juce::Slider::Listener {
 public:
  static constexpr int stripWidth = 528;
  static constexpr int stripHeight = 24;

  // state: -1 for the two-output program, else 1 for a subwoofer, 0 for any
  // other channel.
  VOQCompactChannelComponent(CALDelegate& controller, const juce::String& name, int channel, int state);
  ~VOQCompactChannelComponent() override;

  // Sets the controls from the working copy without notification: size
  // choice and its visibility, gain, delay, polarity, the name's colour.
  void refresh();

  // The link menu for the chosen channel's menu model, items named after
  // the loudspeakers.
  static juce::PopupMenu buildLinkMenu(const LinkMenu& model, const ProjectState& state);

  void mouseUp(const juce::MouseEvent& event) override;
  void resized() override;
  void comboBoxChanged(juce::ComboBox* box) override;
  void buttonClicked(juce::Button* button) override;
  void sliderValueChanged(juce::Slider* slider) override;
  void sliderDragEnded(juce::Slider* slider) override;

  int getChannel() const { return channel; }
  juce::ComboBox& getSizeCombo() { return sizeCombo; }
  juce::Label& getNameLabel() { return nameLabel; }
  juce::TextButton& getPolarityButton() { return polarityButton; }
  SliderWithEndPoints& getGainSlider() { return gainSlider; }
  juce::Slider& getDelaySlider() { return delaySlider; }

  // Shows the link menu and returns the chosen id (0 for none). By default
  // a modal popup menu at the strip; tests put in their own.
  std::function<int(const juce::PopupMenu&)> showMenu;

 private:
  void applyGain();
  // The delay into the slider (without notification) and into `dsp`, a copy
  // of the working record, with the linked channels.
  void storeDelay(DspParams& dsp, float delayMs);
  // Applies an edited copy of the working mixer record with announcement.
  void applyMixer(const DspParams& dsp);

  CALDelegate& controller;
  const int channel;
  const int state;
  DelayGesture delayGesture;

  juce::ComboBox sizeCombo{"speaker size menu"};
  juce::Label nameLabel{"name label"};
  juce::TextButton polarityButton{"polarity button"};
  SliderWithEndPoints gainSlider{"gain slider"};
  juce::Slider delaySlider{"delay slider"};

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VOQCompactChannelComponent)
};
