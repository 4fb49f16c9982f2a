#pragma once
// The output strips of the Outputs tab side by side. It hands every change
// of a strip to the delegate and keeps the channel links: for each equaliser
// band, channels can be linked into groups that share that band's settings.
// Links live only here and end with the next rebuild.

#include <juce_gui_basics/juce_gui_basics.h>

#include "VOQChannelComponent.h"
#include "voq.h"

class VOQDelegate;

class VOQChannelControlComponent final : public juce::Component, private VOQChannelComponent::Listener {
 public:
  explicit VOQChannelControlComponent(VOQDelegate& delegate);
  ~VOQChannelControlComponent() override;

  // One strip per name (kinds as VOQDelegate::OutputKind), every link
  // dissolved.
  void rebuild(const juce::StringArray& names, const juce::Array<int>& kinds, int bandCount, int modelCode);
  // Strip i shows output slot i of the calibration view.
  void loadOutputs(const voq_calibration& view);

  int getNumStrips() const { return strips.size(); }
  VOQChannelComponent& strip(int index) { return *strips.getUnchecked(index); }
  // The link group (16 or more) of a channel for a band, or -1 when the
  // channel is not linked.
  int linkGroup(int band, int channel) const;

  void resized() override;

 private:
  static constexpr int firstGroup = VOQ_MAX_OUTPUTS;

  void eqBandChanged(int channel, int band) override;
  void channelLinkChanged(int channel, int band) override;
  void channelChanged(int channel) override;

  bool exists(int channel) const { return channel >= 0 && channel < strips.size(); }
  MultiselectComboBox& linkMenu(int channel, int band) {
    return strips.getUnchecked(channel)->band(band).linkMenu();
  }
  // Ticks or unticks `a` in b's menu and `b` in a's menu.
  void showPair(int band, int a, int b, bool linked);
  // Shows the cell in that band of channel `to` and sends it.
  void copyBand(int band, int to, const voq_eq_cell& cell);
  int unusedGroup(int band) const;
  void dissolveLoneGroups(int band);

  VOQDelegate& delegate;
  juce::OwnedArray<VOQChannelComponent> strips;
  // link[band][channel]: below 16 not linked (the channel's own index), else
  // the group; channels with the same group share the band.
  int link[VOQ_MAX_EQ_CELLS][VOQ_MAX_OUTPUTS];

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VOQChannelControlComponent)
};
