#pragma once
// The "Overview" tab of the analysis views: the frequency responses of the
// included loudspeakers at one microphone position or over all included
// ones, with copy groups summed at their source under bass management,
// "Sum", "Sum SUB", a mean of a chosen type and the current loudspeaker's
// equaliser overlay; after a verification measurement its curves instead.

#include <juce_gui_basics/juce_gui_basics.h>

#include "CALDelegate.h"
#include "FrequencyPlotFrame.h"
#include "overview_curves.h"

class OverviewComponent final : public juce::Component,
                                private juce::ComboBox::Listener,
                                private juce::Button::Listener {
 public:
  explicit OverviewComponent(CALDelegate& delegate);
  ~OverviewComponent() override;

  // Refills the controls from the controller (without notifications), then
  // updatePlot.
  void refreshFromDelegate();
  // Recomputes the curves when the overview is flagged as changed (or shows
  // the verification curves) and hands them to the plot.
  void updatePlot();
  void computeYGrid();

  GraphDisplay& plot() { return frame.plot; }

  void paint(juce::Graphics& g) override;
  void resized() override;

 private:
  void comboBoxChanged(juce::ComboBox* box) override;
  void buttonClicked(juce::Button* button) override;
  void showVerificationCurves();
  void publish(int count, float top_dB);

  CALDelegate& delegate;
  FrequencyPlotFrame frame;
  FrequencyCurves curves{OVERVIEW_CURVES_MAX};

  juce::Label micLabel, showLabel, meanTypeLabel, showEqualizerLabel;
  juce::ComboBox micCombo, meanTypeCombo, showEqualizerCombo;
  juce::ToggleButton meanToggle{"Mean"}, sumToggle{"Sum"};
};
