#pragma once
// The "Clarity" tab of the analysis views: the editor of the clarity tuning
// per band (early-reflection length, reverb gain, RT60) over the measured
// decay of the chosen loudspeakers and positions, its Schroeder integral,
// the band's room model and the decay through the band's clarity filter;
// "Optimize" fits the band's gain and RT60 to the measurement.

#include <juce_gui_basics/juce_gui_basics.h>

#include "CALDelegate.h"
#include "ClarityAnalysis.h"
#include "TimePlotFrame.h"
#include "clarity_plot.h"
#include "widgets/multiselect_combo_box.h"

class ClarityComponent final : public juce::Component,
                               private MultiselectComboBox::Listener,
                               private juce::ComboBox::Listener,
                               private juce::Slider::Listener,
                               private juce::Button::Listener {
 public:
  explicit ClarityComponent(CALDelegate& delegate);
  ~ClarityComponent() override;

  // The view's refresh: refills every control, and when the clarity curves
  // are due runs the analysis (with a requested fit) and redraws.
  void updatePlot();
  void computeYGrid();

  GraphDisplay& plot() { return frame.plot; }

  void paint(juce::Graphics& g) override;
  void resized() override;

 private:
  void selectionChanged(MultiselectComboBox* box) override;
  void comboBoxChanged(juce::ComboBox* box) override;
  void sliderValueChanged(juce::Slider*) override {}
  void sliderDragEnded(juce::Slider* slider) override;
  void buttonClicked(juce::Button* button) override;
  void refillControls();
  void publish();

  CALDelegate& delegate;
  TimePlotFrame frame;
  ClarityAnalysis analysis;
  ClarityPlot curves;
  float yMax = 0.0f, yMin = -60.0f;

  juce::Label speakersLabel;
  MultiselectComboBox speakerSelect{"loudspeaker select combo box"};
  juce::Label micLabel;
  juce::ComboBox micCombo;
  juce::Label bandLabel;
  juce::ComboBox bandCombo;
  juce::Label earlyLengthLabel;
  juce::Slider earlyLengthSlider;
  juce::Label gainLabel;
  juce::Slider gainSlider;
  juce::Label rt60Label;
  juce::Slider rt60Slider;
  juce::TextButton optimizeButton{"Optimize"};
  juce::ToggleButton sortToggle{"Sort"};
  juce::ToggleButton linearToggle{"Linear"};
};
