#pragma once
// What the mixer pane's panels share: the controller whose working mixer
// record they edit (as copies they hand back), and a dark grey fill beneath their controls.

#include <juce_gui_basics/juce_gui_basics.h>

#include "CALDelegate.h"
#include "PanelControls.h"

class MixerPanel : public juce::Component {
 public:
  static constexpr int twoOutputSoftwareType = 2000;
  // Component names of the kinds, 15-point labels, 60-pixel value boxes.
  inline static const panels::Style controlStyle{"slider", "label", "toggle button", "combo box", 15.0f, 60};

  void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff222222)); }

 protected:
  explicit MixerPanel(CALDelegate& controller_) : controller(controller_) {}

  const DspParams& record() const { return controller.working().dsp; }
  // Applies an edited copy of the working record: live and to the box,
  // announced or not.
  void applyRecord(const DspParams& edited, bool announce) { controller.setMixerSettings(edited, announce); }
  bool twoOutputs() const { return controller.working().format.software_type == twoOutputSoftwareType; }

  CALDelegate& controller;
};
