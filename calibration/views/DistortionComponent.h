#pragma once
// The "Distortion" tab of the analysis views: for one loudspeaker and
// position, the spectra of the harmonics that the sweep measurement reveals,
// their total, the noise floor, the fundamental with its impulse response,
// or the harmonics against the fundamental and their audibility threshold.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "CALDelegate.h"
#include "FrequencyPlotFrame.h"
#include "distortion_curves.h"
#include "widgets/double_slider.h"

class DistortionComponent final : public juce::Component,
                                  private juce::ComboBox::Listener,
                                  private juce::Slider::Listener,
                                  private juce::Button::Listener {
 public:
  explicit DistortionComponent(CALDelegate& delegate);
  ~DistortionComponent() override;

  // Refills the controls from the controller (without notifications), then
  // updatePlot.
  void refreshFromDelegate();
  // Recomputes the curves when the distortion view is flagged as changed;
  // with none the plot stays.
  void updatePlot();
  void computeYGrid();

  GraphDisplay& plot() { return frame.plot; }

  void paint(juce::Graphics& g) override;
  void resized() override;

 private:
  void sliderDragEnded(juce::Slider* slider) override;
  void comboBoxChanged(juce::ComboBox* box) override;
  void sliderValueChanged(juce::Slider* slider) override;
  void buttonClicked(juce::Button* button) override;
  // The window ends from the range slider into `view`.
  void takeWindow(DistortionSettings& view) const;
  double windowLimitMs() const;

  CALDelegate& delegate;
  FrequencyPlotFrame frame;
  FrequencyCurves curves{DISTORTION_CURVES_MAX};
  std::vector<float> impulseSamples;

  juce::Label micLabel;
  juce::ComboBox micCombo;
  juce::Label speakerLabel;
  juce::ComboBox speakerCombo;
  juce::Label directSoundLabel;
  DoubleSlider directSoundRange;
  juce::Slider scaleSlider;
  juce::Label scaleLabel;
  juce::ToggleButton normalizeToggle{"Normalize"};
  juce::Slider harmonicsSlider;
  juce::Label harmonicsLabel;
  juce::ComboBox typeCombo;
};
