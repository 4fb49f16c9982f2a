#pragma once
// One output strip of the Outputs tab, 220 pixels wide: the channel's name,
// its speaker size (only for outputs that carry a channel of the format),
// gain, delay and polarity, and one editor per equaliser band in use. It
// reports every change to its listener, which reads the strip back and
// sends it.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

#include "VOQEQComponent.h"
#include "voq.h"
#include "widgets/slider_with_end_points.h"

class VOQChannelComponent final : public juce::Component,
                                  private VOQEQComponent::Listener,
                                  private juce::ComboBox::Listener,
                                  private juce::Slider::Listener,
                                  private juce::Button::Listener {
 public:
  // Hears of the strip's bands and of the strip itself.
  class Listener : public VOQEQComponent::Listener {
   public:
    // Speaker size, gain, delay or polarity.
    virtual void channelChanged(int channelIndex) = 0;
  };

  // Width of a strip and the height each band editor takes in it.
  static constexpr int stripWidth = 220;
  static constexpr int bandHeight = 120;

  // `outputKind` as VOQDelegate::OutputKind; `bandCount` 1..10.
  VOQChannelComponent(const juce::String& channelName, int channelIndex, int bandCount, int outputKind,
                      int modelCode);
  ~VOQChannelComponent() override;

  void addListener(Listener* listener) { listeners.add(listener); }
  bool hasListener(Listener* listener) const { return listeners.contains(listener); }
  void setSeparator(bool shown) { separator = shown; }

  // Shows an output's values without notifying anyone.
  void loadOutput(const voq_output& output);
  voq_eq_cell getEQCell(int bandIndex) const { return bands[static_cast<size_t>(bandIndex)].getCell(); }

  int getBandCount() const { return bandCount; }
  VOQEQComponent& band(int bandIndex) { return bands[static_cast<size_t>(bandIndex)]; }
  juce::ComboBox& speakerSizeMenu() { return speakerSize; }
  juce::Slider& gainSlider() { return gain; }
  juce::Slider& delaySlider() { return delay; }
  juce::Button& polarityButton() { return polarity; }
  juce::Label& nameLabel() { return name; }

  void paint(juce::Graphics& g) override;
  void resized() override;

 private:
  void eqBandChanged(int channelIndex, int bandIndex) override;
  void channelLinkChanged(int channelIndex, int bandIndex) override;
  void comboBoxChanged(juce::ComboBox*) override { tellChannelChanged(); }
  void sliderValueChanged(juce::Slider*) override { tellChannelChanged(); }
  void buttonClicked(juce::Button*) override { tellChannelChanged(); }
  void tellChannelChanged();
  bool isVOQ02A() const;

  juce::Label name;
  juce::ComboBox speakerSize;
  juce::Label gainDelayTitle{{}, "Gain/Delay"};
  SliderWithEndPoints gain;
  juce::Label gainLabel{{}, "g"};
  juce::Slider delay;
  juce::Label delayLabel{{}, "d"};
  juce::TextButton polarity{"polarity button"};
  std::array<VOQEQComponent, VOQ_MAX_EQ_CELLS> bands;
  const int modelCode;
  const int channelIndex;
  const int bandCount;
  const int outputKind;
  bool separator = false;
  juce::ListenerList<Listener> listeners;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VOQChannelComponent)
};
