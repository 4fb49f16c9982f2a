/*
 * Shows decay curves for a chosen loudspeaker and microphone entry, with controls for the direct
 * sound window, level range, equaliser and normalising. A changed control is written to the
 * delegate first and drawn afterwards, since updatePlot takes its input from there and not from
 * the controls. Controls are filled from the working state, while the curves are computed from the
 * live state. The loudspeaker choice belongs to the main settings, the other choices to the
 * waterfall settings.
 */
#include "WaterfallComponent.h"

#include "AnalysisUpdate.h"
#include "AnalysisViewControls.h"

WaterfallComponent::WaterfallComponent(CALDelegate& delegate_)
    : delegate(delegate_), frame(delegate_, decayEqView, DECAY_CURVES_MAX, false) {
  using analysisview::place;
  analysisview::setUpLabel(micLabel, "Microphone");
  place(*this, micLabel, "mic label", {8, 32, 96, 24});
  analysisview::setUpComboBox(micCombo);
  micCombo.setTooltip("Microphone Position to show");
  place(*this, micCombo, "mic combo box", {108, 32, 316, 24});
  place(*this, equalizerToggle, "show eq toggle button", {540, 4, 80, 24});
  analysisview::setUpLabel(showLabel, "Show");
  place(*this, showLabel, "show label", {456, 4, 80, 24});
  analysisview::setUpLabel(speakerLabel, "Loudspeaker");
  place(*this, speakerLabel, "spk label", {8, 4, 96, 24});
  analysisview::setUpComboBox(speakerCombo);
  speakerCombo.setTooltip("Loudspeaker Position to show");
  place(*this, speakerCombo, "spk combo box", {108, 4, 316, 24});
  analysisview::setUpLabel(directSoundLabel, "Direct Sound");
  place(*this, directSoundLabel, "direct sound label", {8, 60, 96, 24});
  analysisview::setUpWindowSlider(*this, directSoundRange, windowLimitMs());
  place(*this, directSoundRange, "Direct Sound Range", {108, 60, 272, 24});
  place(*this, normalizeToggle, "normalize toggle button", {386, 62, 90, 20});
  analysisview::setUpLabel(rangeLabel, "Range");
  place(*this, rangeLabel, "show label", {456, 32, 80, 24});
  analysisview::setUpComboBox(rangeCombo);
  // Ids are the range index plus one because JUCE reserves 0 for no selection; comboBoxChanged
  // subtracts it again, so the first range, id 1, is stored as 0.
  for (int i = 0; i < DECAY_RANGES; ++i) rangeCombo.addItem(kDecayRangeNames[i], i + 1);
  place(*this, rangeCombo, "range", {540, 32, 120, 24});
  addAndMakeVisible(frame.plot);

  micCombo.addListener(this);
  speakerCombo.addListener(this);
  rangeCombo.addListener(this);
  equalizerToggle.addListener(this);
  normalizeToggle.addListener(this);
  // Runs resized() and computeYGrid right away, so the delegate's live state must be readable
  // during construction.
  setSize(600, 500);
}

// The slider reports to this view, so the registration is removed in the destructor body, where
// the members still exist.
WaterfallComponent::~WaterfallComponent() { directSoundRange.slider->removeListener(this); }

void WaterfallComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(analysisview::background)); }

void WaterfallComponent::resized() {
  frame.plot.setBounds(FrequencyPlotFrame::plotBounds(getWidth(), getHeight()));
  computeYGrid();
}

void WaterfallComponent::computeYGrid() {
  frame.computeYGrid(getWidth(), delegate.liveState().main.spl != 0);
}

// The upper end of the direct sound slider: a response length of 500 ms gives 200, one of 120 ms
// gives 120.
double WaterfallComponent::windowLimitMs() const {
  return std::min(static_cast<double>(delegate.working().main.ir_len_max_ms), 200.0);
}

void WaterfallComponent::refreshFromDelegate() {
  const ProjectState& working = delegate.working();
  const WaterfallSettings& view = working.waterfall;
  // The limit is passed anew because ir_len_max_ms may have changed since the constructor set up
  // the slider.
  analysisview::showWindow(directSoundRange, windowLimitMs(), view.ds_start_ms, view.ds_stop_ms);

  rangeCombo.setSelectedId(decayRangeIndex(view.range_idx) + 1, juce::dontSendNotification);
  equalizerToggle.setToggleState(view.eq != 0, juce::dontSendNotification);
  normalizeToggle.setToggleState(view.normalize != 0, juce::dontSendNotification);

  analysisview::fillLoudspeakers(speakerCombo, working, true);
  speakerCombo.setSelectedId(working.main.spk_select + 1, juce::dontSendNotification);

  analysisview::fillPositions(micCombo, working, true, true);
  micCombo.setSelectedId(view.mic + 1, juce::dontSendNotification);
  updatePlot();
}

void WaterfallComponent::updatePlot() {
  const ProjectState& live = delegate.liveState();
  const auto result = analysisview::updateWhenDirty(delegate, AnalysisTabs::decay,
                                                    analysisview::LibraryParams::allLoudspeakers, decayEqView,
                                                    [&] { return computeDecay(live, curves); });
  // Without a result the plot keeps what it shows. A result with no curves is a different case and
  // empties the plot, so that old curves do not linger.
  if (!result) return;
  if (curves.size() == 0) {
    frame.clear();
    return;
  }
  frame.show(frame.fillRecords(curves), result->levels.top_dB, live.waterfall.range_dB, live.waterfall.legend,
             getWidth(), live.main.spl != 0);
}

void WaterfallComponent::applyWaterfallSettings(const WaterfallSettings& view) {
  delegate.setWaterfallSettings(view);
  updatePlot();
}

// Stores both ends, whichever thumb moved.
void WaterfallComponent::applyDirectSoundWindow() {
  WaterfallSettings view = delegate.working().waterfall;
  view.ds_start_ms = static_cast<float>(directSoundRange.slider->getMinValue());
  view.ds_stop_ms = static_cast<float>(directSoundRange.slider->getMaxValue());
  applyWaterfallSettings(view);
}

// getThumbBeingDragged returns -1 when no thumb is held and 0 to 2 during a drag, hence the test
// below zero.
void WaterfallComponent::sliderValueChanged(juce::Slider* slider) {
  // A drag applies when it ends; a typed end applies at once.
  if (slider->getThumbBeingDragged() < 0) applyDirectSoundWindow();
}

void WaterfallComponent::sliderDragEnded(juce::Slider*) { applyDirectSoundWindow(); }

void WaterfallComponent::comboBoxChanged(juce::ComboBox* box) {
  const int id = box->getSelectedId();
  // The early return keeps a loudspeaker change out of the waterfall settings; it goes through
  // setMainSettings and so needs its own updatePlot.
  if (box == &speakerCombo) {
    MainSettings main = delegate.working().main;
    main.spk_select = id - 1;
    delegate.setMainSettings(main);
    updatePlot();
    return;
  }
  WaterfallSettings view = delegate.working().waterfall;
  if (box == &micCombo) view.mic = id - 1;
  if (box == &rangeCombo) view.range_idx = id - 1;
  applyWaterfallSettings(view);
}

// Starts from the current settings so that the toggle not clicked keeps its stored value.
void WaterfallComponent::buttonClicked(juce::Button* button) {
  WaterfallSettings view = delegate.working().waterfall;
  if (button == &equalizerToggle) view.eq = equalizerToggle.getToggleState() ? 1 : 0;
  if (button == &normalizeToggle) view.normalize = normalizeToggle.getToggleState() ? 1 : 0;
  applyWaterfallSettings(view);
}
