/*
 * Shows one loudspeaker's responses at the chosen microphone positions and writes the user's
 * choices back to the project. Control handlers edit a copy of the working settings, hand it to
 * the delegate and then call updatePlot, which computes from the live state. refreshFromDelegate
 * goes the other way, from the working project into the controls, and ends in the same updatePlot.
 * The curves member is the buffer that the computation fills and the frame then draws.
 */
#include "DetailComponent.h"

#include "AnalysisUpdate.h"
#include "AnalysisViewControls.h"
#include "ui/text.h"

namespace {

// Limits the stored count to 0 to PROJECT_MAX_MICS, which bounds the loops that index names_mic
// and shift the position masks.
int positionCount(const ProjectState& project) {
  return juce::jlimit(0, static_cast<int>(PROJECT_MAX_MICS), static_cast<int>(project.measurement.nchan_mic));
}

}  // namespace

DetailComponent::DetailComponent(CALDelegate& delegate_)
    : delegate(delegate_), frame(delegate_, detailEqView, DETAIL_CURVES_MAX, true) {
  using analysisview::place;
  analysisview::setUpLabel(speakerLabel, "Loudspeaker");
  place(*this, speakerLabel, "speaker label", {8, 4, 96, 24});
  analysisview::setUpComboBox(speakerCombo);
  place(*this, speakerCombo, "speaker combo box", {108, 4, 316, 24});
  analysisview::setUpLabel(micLabel, "Microphones");
  place(*this, micLabel, "mic label", {8, 32, 96, 24});
  micCombo.allowEmptySelection = false;
  place(*this, micCombo, "mic combo box (multiselect)", {108, 32, 316, 24});
  place(*this, equalizerToggle, "show eq toggle button", {540, 4, 80, 24});
  analysisview::setUpLabel(showLabel, "Show");
  place(*this, showLabel, "show label", {456, 4, 80, 24});
  addAndMakeVisible(frame.plot);

  speakerCombo.addListener(this);
  micCombo.addListener(this);
  equalizerToggle.addListener(this);
  setSize(600, 500);
}

DetailComponent::~DetailComponent() { micCombo.removeListener(this); }

void DetailComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(analysisview::background)); }

void DetailComponent::resized() {
  frame.plot.setBounds(FrequencyPlotFrame::plotBounds(getWidth(), getHeight()));
  computeYGrid();
}

void DetailComponent::computeYGrid() { frame.computeYGrid(getWidth(), delegate.liveState().main.spl != 0); }

void DetailComponent::refreshFromDelegate() {
  const ProjectState& working = delegate.working();
  const DetailSettings& view = working.detail;
  const MeasurementSettings& m = working.measurement;
  // Controls are set without notification; otherwise each refresh would run the handlers and write
  // the settings back.
  equalizerToggle.setToggleState(view.eq_plot != 0, juce::dontSendNotification);

  analysisview::fillLoudspeakers(speakerCombo, working, true);
  // Item ids are the index plus 1, since JUCE reserves id 0 for no selection.
  speakerCombo.setSelectedId(working.main.spk_select + 1, juce::dontSendNotification);

  micCombo.clear();
  const int mics = positionCount(working);
  for (int i = 0; i < mics; ++i) {
    // Skipped positions leave gaps in the ids, so an id still names its position. With four
    // positions and index 1 excluded, the items are 1, 3 and 4, and Mean is 5.
    if (((working.main.mic_include >> i) & 1u) == 0) continue;
    micCombo.addItem(ui::textFromField(m.names_mic[i]), i + 1);
    micCombo.setItemTicked(i + 1, ((view.mic_plot >> i) & 1u) != 0);
  }
  micCombo.addItem("Mean", mics + 1);
  micCombo.setItemTicked(mics + 1, view.mic_mean_plot != 0);
  micCombo.updateText();
  updatePlot();
}

void DetailComponent::applyDetailSettings(const DetailSettings& view) {
  delegate.setDetailSettings(view);
  updatePlot();
}

void DetailComponent::selectionChanged(MultiselectComboBox*) {
  DetailSettings view = delegate.working().detail;
  const int mics = positionCount(delegate.working());
  // The mask is rebuilt from the ticks alone: ticked items 1 and 3 set bits 0 and 2, giving 5.
  view.mic_plot = 0;
  for (int i = 0; i < mics; ++i)
    if (micCombo.isItemTicked(i + 1)) view.mic_plot |= uint64_t{1} << i;
  view.mic_mean_plot = micCombo.isItemTicked(mics + 1) ? 1 : 0;
  applyDetailSettings(view);
}

void DetailComponent::comboBoxChanged(juce::ComboBox*) {
  const int id = speakerCombo.getSelectedId();
  // With nothing selected, id - 1 would store -1 as the current loudspeaker.
  if (id == 0) return;
  MainSettings main = delegate.working().main;
  main.spk_select = id - 1;
  delegate.setMainSettings(main);
  updatePlot();
}

void DetailComponent::buttonClicked(juce::Button*) {
  DetailSettings view = delegate.working().detail;
  view.eq_plot = equalizerToggle.getToggleState() ? 1 : 0;
  applyDetailSettings(view);
}

void DetailComponent::updatePlot() {
  const ProjectState& live = delegate.liveState();
  const auto result = analysisview::updateWhenDirty(
      delegate, AnalysisTabs::detail, analysisview::LibraryParams::allLoudspeakers, detailEqView,
      [&] { return computeDetail(live, curves); });
  // No result means nothing was recomputed, so the drawn curves stay.
  if (!result) return;
  if (curves.size() == 0) {
    if (detailSpeaker(live, cal_main_state()->nspk) < 0) frame.clear();
    return;
  }
  frame.show(frame.fillRecords(curves), result->levels.top_dB, live.main.range_dB, live.detail.legend,
             getWidth(), live.main.spl != 0);
}
