#pragma once
// The "Outputs" tab. Its left column holds what concerns all outputs:
// limiter, equaliser gain, subsonic filter, LFE gain, sub overhead and the
// bass management with its two crossovers and the bass gain; every edit
// there is sent at once. The column scrolls when the tab is not tall enough
// for it. The rest is a scrolling view of one strip per used output.

#include <juce_gui_basics/juce_gui_basics.h>

#include "VOQChannelControlComponent.h"
#include "voq.h"
#include "widgets/slider_with_end_points.h"

class VOQDelegate;

class VOQOutputsComponent final : public juce::Component,
                                  private juce::Button::Listener,
                                  private juce::ComboBox::Listener,
                                  private juce::Slider::Listener {
 public:
  struct CrossoverControls {
    juce::Label title;
    juce::ComboBox order;
    juce::Slider frequency;
    juce::Label frequencyLabel;
    juce::ToggleButton lpInv{"LP inv"};
    juce::ToggleButton fOverlap{"F overlap"};
    juce::ToggleButton lpOff{"LP off"};
    juce::ToggleButton hpOff{"HP off"};
  };

  VOQOutputsComponent(VOQDelegate& delegate, int width, int height);
  ~VOQOutputsComponent() override;

  // Loads the controls from the calibration view and rebuilds the strips:
  // strip i shows output names[i] of kind kinds[i] (VOQDelegate::OutputKind).
  // Every channel link ends.
  void update(const juce::StringArray& names, const voq_calibration& view, const juce::Array<int>& kinds);
  // Stores crossover 0 or 1 as the controls show it and sends it; a
  // crossover without an order is kept until one is chosen.
  void sendCrossover(int which);

  CrossoverControls& crossover(int which) { return crossovers[which]; }
  juce::ComboBox& limiterMenu() { return limiter; }
  juce::Slider& eqGainSlider() { return eqGain; }
  juce::Slider& subsonicSlider() { return subsonic; }
  juce::Slider& lfeSlider() { return lfe; }
  juce::Slider& subOverheadSlider() { return subOverhead; }
  juce::Slider& bassGainSlider() { return bassGain; }
  juce::Viewport& channelViewport() { return viewport; }
  juce::Viewport& leftColumnViewport() { return leftView; }
  VOQChannelControlComponent& channels() { return channelControl; }

  void paint(juce::Graphics& g) override;
  void resized() override;

 private:
  void buttonClicked(juce::Button* button) override;
  void comboBoxChanged(juce::ComboBox* box) override;
  void sliderValueChanged(juce::Slider* slider) override;
  // The crossover a control belongs to, or -1.
  int crossoverOf(const juce::Component* control) const;
  void sendBassManagement();
  void sendEqGain();
  int bandCount() const;
  bool isVOQ02A() const;

  juce::GroupComponent eqGainGroup{{}, "EQ Gain"};
  juce::GroupComponent subsonicGroup{{}, "Subsonic Filter"};
  juce::GroupComponent lfeGroup{{}, "LFE Gain"};
  juce::GroupComponent subOverheadGroup{{}, "Sub Overhead"};
  juce::GroupComponent limiterGroup{{}, "Limiter"};
  juce::GroupComponent bassManagementGroup{{}, "Bass Management"};
  CrossoverControls crossovers[2];
  juce::Slider bassGain;
  juce::Label bassGainLabel{{}, "g"};
  juce::Label bassGainTitle{{}, "Bass Gain"};
  juce::Slider subOverhead;
  juce::Label subOverheadLabel{{}, "g"};
  SliderWithEndPoints lfe;
  juce::Label lfeLabel{{}, "g"};
  juce::Slider eqGain;
  juce::Label eqGainLabel;
  SliderWithEndPoints subsonic;
  juce::Label subsonicLabel{{}, "f"};
  juce::ComboBox limiter;
  // The left column's controls, in column coordinates, and its view.
  juce::Component leftColumn;
  juce::Viewport leftView;
  juce::Viewport viewport;
  VOQChannelControlComponent channelControl;
  VOQDelegate* delegate;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VOQOutputsComponent)
};
