/*
 * Shows the clarity curves of one band and lets the user edit the view and the band's reverb
 * values. User actions copy a settings block, change it and hand it to the controller, which
 * decides what is applied. Drawing starts in updatePlot: the controls are refilled, the analysis
 * runs if its view is flagged, the plot data is built and publish passes it to the frame. The
 * frame's records point into that data instead of copying it, so every rebuild must be followed by
 * publish. The last level limits are kept so that a resize can redo the grid without a new
 * analysis.
 */
#include "ClarityComponent.h"

#include "AnalysisViewControls.h"
#include "ui/text.h"

namespace {

// The number of curve records the frame is created with. It must be at least CLARITY_CURVES, as
// publish fills one record per curve.
enum { clarityRecords = 19 };

}  // namespace

// The controls get fixed positions here; only the plot follows the window size. Listeners are
// attached after the controls have been filled, and setSize comes last because it triggers
// resized, which needs the plot in place.
ClarityComponent::ClarityComponent(CALDelegate& delegate_)
    : delegate(delegate_), frame(delegate_, clarityRecords), analysis(delegate_) {
  using analysisview::place;
  using analysisview::setUpSlider;
  analysisview::setUpLabel(speakersLabel, "Loudspeakers");
  place(*this, speakersLabel, "loudspeakers label", {8, 4, 96, 24});
  speakerSelect.setExplicitFocusOrder(1);
  speakerSelect.allowEmptySelection = false;
  place(*this, speakerSelect, "loudspeaker select combo box", {108, 4, 316, 24});
  analysisview::setUpLabel(micLabel, "Microphone");
  place(*this, micLabel, "mic label", {8, 36, 96, 24});
  analysisview::setUpComboBox(micCombo);
  micCombo.setTooltip("The Microphone Position to show");
  place(*this, micCombo, "mic combo box", {108, 36, 316, 24});
  analysisview::setUpLabel(bandLabel, "Band");
  place(*this, bandLabel, "band label", {8, 68, 96, 24});
  analysisview::setUpComboBox(bandCombo);
  bandCombo.setTooltip("Clarity parameter band");
  for (int band = 0; band < DSP_CLARITY_BANDS; ++band)
    bandCombo.addItem("Band " + juce::String(band + 1), band + 1);
  place(*this, bandCombo, "band combo box", {108, 68, 180, 24});
  analysisview::setUpLabel(earlyLengthLabel, "ER length");
  place(*this, earlyLengthLabel, "ER length label", {428, 2, 84, 24});
  setUpSlider(earlyLengthSlider, 10.0, 100.0, 5.0, " ms");
  place(*this, earlyLengthSlider, "ER legnth", {512, 2, 140, 24});
  analysisview::setUpLabel(gainLabel, "Reverb gain");
  place(*this, gainLabel, "Reverb gain label", {428, 24, 84, 24});
  setUpSlider(gainSlider, -20.0, 0.0, 0.1, " dB");
  place(*this, gainSlider, "Reverb gain", {512, 26, 140, 20});
  analysisview::setUpLabel(rt60Label, "RT60");
  place(*this, rt60Label, "Reverb time label", {428, 44, 84, 24});
  setUpSlider(rt60Slider, 100.0, 2000.0, 50.0, " ms");
  place(*this, rt60Slider, "Reverb time", {512, 48, 140, 20});
  place(*this, optimizeButton, "optimize button", {468, 70, 64, 20});
  place(*this, sortToggle, "sorting on toggle button", {538, 69, 52, 20});
  place(*this, linearToggle, "toggle button", {592, 69, 64, 20});

  frame.plot.yLabel = "[dB]";
  addAndMakeVisible(frame.plot);

  speakerSelect.addListener(this);
  micCombo.addListener(this);
  bandCombo.addListener(this);
  for (juce::Slider* slider : {&earlyLengthSlider, &gainSlider, &rt60Slider}) slider->addListener(this);
  for (juce::Button* button :
       {static_cast<juce::Button*>(&optimizeButton), static_cast<juce::Button*>(&sortToggle),
        static_cast<juce::Button*>(&linearToggle)})
    button->addListener(this);
  setSize(600, 500);
}

ClarityComponent::~ClarityComponent() { speakerSelect.removeListener(this); }

void ClarityComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(analysisview::background)); }

void ClarityComponent::resized() {
  // The plot takes what is left under the control rows, with 8 pixels free at the bottom: a 600 by
  // 500 view gives it 592 by 404. The grid is recomputed because its ticks depend on the width.
  frame.plot.setBounds(8, 88, getWidth() - 8, getHeight() - 96);
  computeYGrid();
}

// Copies the working settings into the controls, with notifications off for the combo boxes,
// sliders and toggles so that a refill does not come back as a user edit.
void ClarityComponent::refillControls() {
  const ProjectState& working = delegate.working();
  const ClaritySettings& view = working.clarity;
  const MeasurementSettings& m = working.measurement;
  speakerSelect.clear();
  const int speakers = juce::jlimit(0, static_cast<int>(PROJECT_MAX_SPEAKERS), static_cast<int>(m.nchan_spk));
  for (int i = 0; i < speakers; ++i) {
    speakerSelect.addItem(ui::textFromField(m.names_spk[i]), i + 1);
    // Bit i belongs to item i + 1, so a mask of 5 ticks loudspeakers 1 and 3.
    speakerSelect.setItemTicked(i + 1, ((view.spk_include >> i) & 1u) != 0);
  }
  speakerSelect.setEnabled(true);

  analysisview::fillPositions(micCombo, working, true, true);
  micCombo.setSelectedId(view.mic + 1, juce::dontSendNotification);

  // The band items are rebuilt at each refill because their text contains the current room level.
  bandCombo.clear(juce::dontSendNotification);
  for (int band = 0; band < DSP_CLARITY_BANDS; ++band)
    bandCombo.addItem(clarityBandItem(band, delegate.roomLevelDb(band)), band + 1);
  const int band = clarityBand(view);
  bandCombo.setSelectedId(band + 1, juce::dontSendNotification);

  earlyLengthSlider.setValue(working.dsp.er_ms[band], juce::dontSendNotification);
  gainSlider.setValue(working.dsp.r_gain_dB[band], juce::dontSendNotification);
  rt60Slider.setValue(working.dsp.r_rt60_ms[band], juce::dontSendNotification);
  sortToggle.setToggleState(view.sort != 0, juce::dontSendNotification);
  linearToggle.setToggleState(view.dB_lin != 0, juce::dontSendNotification);

  // While comparing, the controls that change or fit the band's values are disabled. Choosing
  // loudspeakers, microphone and band, sorting and the linear scale remain available.
  const bool editable = !delegate.comparing();
  for (juce::Component* c :
       std::initializer_list<juce::Component*>{&earlyLengthSlider, &gainSlider, &rt60Slider,
                                               &earlyLengthLabel, &gainLabel, &rt60Label, &optimizeButton})
    c->setEnabled(editable);
  frame.plot.yLabel = view.dB_lin != 0 ? "Amplitude" : "[dB]";
}

// The fit request is read before the analysis runs, since running it may apply the fit and use up
// the request. When the analysis does not run, the previous curves stay on display.
void ClarityComponent::updatePlot() {
  refillControls();
  const bool fitRequested = delegate.clarityFitRequested();
  if (!analysis.update()) return;
  // The fitted values and band levels show at once.
  if (fitRequested) refillControls();
  const ProjectState& live = delegate.liveState();
  // The level range comes from the live state, while the choice between linear and dB comes from
  // the working copy.
  buildClarityPlot(analysis.curves(), delegate.working().clarity.dB_lin != 0, live.clarity.ir_y_range_dB,
                   curves);
  publish();
}

// Fills the records with pointers into the curves member, whose arrays must therefore not be
// resized without publishing again.
void ClarityComponent::publish() {
  for (int k = 0; k < CLARITY_CURVES; ++k) {
    GraphCurve& r = frame.record(k);
    r.type = 0;
    r.x = curves.time_ms.data();
    r.y = curves.values[k].data();
    r.count = curves.points;
    r.colour = juce::Colour(paletteColour(k));
    r.thickness = 2.0f;
    r.name = kClarityCurveNames[k];
  }
  // Replaces the palette colour of the fourth curve with a half-transparent yellow band 8 pixels
  // wide, so it has to follow the loop.
  frame.record(3).colour = juce::Colour(0x80ffff00u);
  frame.record(3).thickness = 8.0f;
  // The limits are stored before computeYGrid, which reads them from the members.
  yMax = curves.yMax;
  yMin = curves.yMin;
  computeYGrid();
  const ClaritySettings& view = delegate.working().clarity;
  frame.show(curves.shown, 0.0, view.ir_stop_ms, yMin, yMax, view.legend);
}

// Called after new curves and after a resize, because the ticks depend on both the levels and the
// width.
void ClarityComponent::computeYGrid() {
  frame.setTicks(0.0, delegate.working().clarity.ir_stop_ms, getWidth(),
                 clarityLevelTicks(yMax, yMin, frame.levelTicks));
}

// Builds the mask from zero over the loudspeakers in the measurement, so bits above their count
// are dropped.
void ClarityComponent::selectionChanged(MultiselectComboBox*) {
  ClaritySettings view = delegate.working().clarity;
  const int speakers = juce::jlimit(0, static_cast<int>(PROJECT_MAX_SPEAKERS),
                                    static_cast<int>(delegate.working().measurement.nchan_spk));
  view.spk_include = 0;
  for (int i = 0; i < speakers; ++i)
    if (speakerSelect.isItemTicked(i + 1)) view.spk_include |= uint64_t{1} << i;
  delegate.setClaritySettings(view, false);
}

// A new band also changes the values the sliders must show, so the view is refreshed at once. For
// the microphone only the setter is called.
void ClarityComponent::comboBoxChanged(juce::ComboBox* box) {
  ClaritySettings view = delegate.working().clarity;
  if (box == &micCombo) {
    view.mic = micCombo.getSelectedId() - 1;
    delegate.setClaritySettings(view, false);
  } else {
    view.band = bandCombo.getSelectedId() - 1;
    delegate.setClaritySettings(view, false);
    updatePlot();
  }
}

// These values belong to the mixer settings, not to the clarity view, and are stored for the band
// currently shown. They are sent when the drag ends, not during it.
void ClarityComponent::sliderDragEnded(juce::Slider* slider) {
  DspParams mixer = delegate.working().dsp;
  const int band = clarityBand(delegate.working().clarity);
  const float value = static_cast<float>(slider->getValue());
  if (slider == &earlyLengthSlider) mixer.er_ms[band] = value;
  if (slider == &gainSlider) mixer.r_gain_dB[band] = value;
  if (slider == &rt60Slider) mixer.r_rt60_ms[band] = value;
  delegate.applyMixerSettings(mixer, true);
}

// The optimize button changes no setting: it sends the view as it is with the fit request set. The
// toggles send theirs without one.
void ClarityComponent::buttonClicked(juce::Button* button) {
  ClaritySettings view = delegate.working().clarity;
  if (button == &optimizeButton) {
    delegate.setClaritySettings(view, true);
    return;
  }
  if (button == &sortToggle) view.sort = sortToggle.getToggleState() ? 1 : 0;
  if (button == &linearToggle) view.dB_lin = linearToggle.getToggleState() ? 1 : 0;
  delegate.setClaritySettings(view, false);
}
