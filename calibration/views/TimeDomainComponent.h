#pragma once
// The "Time Domain" tab of the analysis views: the impulse responses of the
// selected loudspeakers at one microphone position as linear amplitude over
// a window in ms, filtered for display when asked; in large-offset mode
// ("Distortion Positions") the stored responses from as early as the IR
// offset; after a verification measurement its recordings.

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

#include "CALDelegate.h"
#include "TimePlotFrame.h"
#include "time_plot.h"

// The curves the view shows now: with measured responses, the
// verification's recordings while they are shown, else the curves computed
// when the view is due; nothing while the plot stays as it is.
std::optional<TimePlotCurves> timeDomainCurves(CALDelegate& delegate);

class TimeDomainComponent final : public juce::Component,
                                  private juce::ComboBox::Listener,
                                  private juce::Button::Listener,
                                  private juce::Slider::Listener {
 public:
  explicit TimeDomainComponent(CALDelegate& delegate);
  ~TimeDomainComponent() override;

  // Refills the controls from the controller (without notifications),
  // applies the enable rules, then updatePlot.
  void refreshFromDelegate();
  // Draws the timeDomainCurves; none: the plot stays.
  void updatePlot();
  // The amplitude and time ticks for the range, the window and the width.
  void computeYGrid();

  GraphDisplay& plot() { return frame.plot; }

  void paint(juce::Graphics& g) override;
  void resized() override;

 private:
  void comboBoxChanged(juce::ComboBox* box) override;
  void buttonClicked(juce::Button* button) override;
  void sliderValueChanged(juce::Slider*) override {}
  void sliderDragEnded(juce::Slider* slider) override;

  CALDelegate& delegate;
  TimePlotFrame frame;
  std::vector<float> timeAxis;  // ms, as many points as the curves hold
  float yMax = 1.0f, yMin = -1.0f;

  juce::Label micLabel;
  juce::ComboBox micCombo;
  juce::ToggleButton largeOffsetToggle{"Distortion Positions"};
  juce::Slider frequencySlider;
  juce::ComboBox filterCombo;
  juce::Slider octavesSlider;
};
