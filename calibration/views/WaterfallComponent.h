#pragma once
// The "Decay" tab of the analysis views: the current loudspeaker's direct
// sound and seven later slices of its response (a cumulative spectral
// decay) at one position or over the included ones, optionally relative to
// a reference spectrum, with its equaliser overlay.

#include <juce_gui_basics/juce_gui_basics.h>

#include "CALDelegate.h"
#include "FrequencyPlotFrame.h"
#include "decay_curves.h"
#include "widgets/double_slider.h"

class WaterfallComponent final : public juce::Component,
                                 private juce::Slider::Listener,
                                 private juce::ComboBox::Listener,
                                 private juce::Button::Listener {
 public:
  explicit WaterfallComponent(CALDelegate& delegate);
  ~WaterfallComponent() override;

  // Refills the controls from the controller (without notifications), then
  // updatePlot.
  void refreshFromDelegate();
  // Recomputes the curves when the decay view is flagged as changed.
  void updatePlot();
  void computeYGrid();

  GraphDisplay& plot() { return frame.plot; }

  void paint(juce::Graphics& g) override;
  void resized() override;

 private:
  void sliderValueChanged(juce::Slider* slider) override;
  void sliderDragEnded(juce::Slider* slider) override;
  void comboBoxChanged(juce::ComboBox* box) override;
  void buttonClicked(juce::Button* button) override;
  // The window ends from the range slider into the block, applied.
  void applyDirectSoundWindow();
  // An edited copy of the block applied, the plot updated.
  void applyWaterfallSettings(const WaterfallSettings& view);
  double windowLimitMs() const;

  CALDelegate& delegate;
  FrequencyPlotFrame frame;
  FrequencyCurves curves{DECAY_CURVES_MAX};

  juce::Label micLabel;
  juce::ComboBox micCombo;
  juce::ToggleButton equalizerToggle{"Equalizer"};
  juce::Label showLabel;
  juce::Label speakerLabel;
  juce::ComboBox speakerCombo;
  juce::Label directSoundLabel;
  DoubleSlider directSoundRange;
  juce::ToggleButton normalizeToggle{"Normalize"};
  juce::Label rangeLabel;
  juce::ComboBox rangeCombo;
};
