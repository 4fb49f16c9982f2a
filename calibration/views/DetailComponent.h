#pragma once
// The "Detail" tab of the analysis views: the current loudspeaker's
// frequency response at each ticked microphone position, their power mean
// over the included positions and the loudspeaker's equaliser overlay.

#include <juce_gui_basics/juce_gui_basics.h>

#include "CALDelegate.h"
#include "FrequencyPlotFrame.h"
#include "detail_curves.h"
#include "widgets/multiselect_combo_box.h"

class DetailComponent final : public juce::Component,
                              private MultiselectComboBox::Listener,
                              private juce::ComboBox::Listener,
                              private juce::Button::Listener {
 public:
  explicit DetailComponent(CALDelegate& delegate);
  ~DetailComponent() override;

  // Refills the controls from the controller (without notifications), then
  // updatePlot.
  void refreshFromDelegate();
  // Recomputes the curves when the detail view is flagged as changed; with
  // nothing to draw for a current loudspeaker the plot keeps its curves,
  // without a current loudspeaker it shows none.
  void updatePlot();
  void computeYGrid();

  GraphDisplay& plot() { return frame.plot; }

  void paint(juce::Graphics& g) override;
  void resized() override;

 private:
  void selectionChanged(MultiselectComboBox* box) override;
  void comboBoxChanged(juce::ComboBox* box) override;
  void buttonClicked(juce::Button* button) override;
  // An edited copy of the detail block into the working and live project,
  // the view flagged, type 2 announced, the plot updated.
  void applyDetailSettings(const DetailSettings& view);

  CALDelegate& delegate;
  FrequencyPlotFrame frame;
  FrequencyCurves curves{DETAIL_CURVES_MAX};

  juce::Label speakerLabel, micLabel, showLabel;
  juce::ComboBox speakerCombo;
  MultiselectComboBox micCombo{"mic combo box (multiselect)"};
  juce::ToggleButton equalizerToggle{"Equalizer"};
};
