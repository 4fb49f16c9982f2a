/*
 * Runs the overview tab: the controls edit copies of the project's settings and write them back
 * through the delegate, and the plot shows either verification curves or the computed overview.
 * refreshFromDelegate fills the controls and ends in updatePlot, which picks the source; both
 * sources put their curves into the frame's records and go through publish. The records point into
 * the curves member or the delegate's data, so these hold the points that later repaints read.
 */
#include "OverviewComponent.h"

#include "AnalysisUpdate.h"
#include "AnalysisViewControls.h"
#include "ui/text.h"

OverviewComponent::OverviewComponent(CALDelegate& delegate_)
    : delegate(delegate_), frame(delegate_, overviewEqView, OVERVIEW_CURVES_MAX, false) {
  using analysisview::place;
  analysisview::setUpLabel(micLabel, "Microphone");
  place(*this, micLabel, "mic label", {8, 4, 96, 24});
  analysisview::setUpComboBox(micCombo);
  micCombo.setTooltip("Microphone Position to show");
  place(*this, micCombo, "mic combo box", {108, 4, 316, 24});
  place(*this, meanToggle, "speaker mean toggle button", {108, 31, 88, 20});
  analysisview::setUpComboBox(meanTypeCombo);
  const char* const meanItems[] = {"Power", "Power Sum", "Amplitude", "Amplitude Sum", "Maximum", "Minimum"};
  // Ids start at 1 because a combo box uses 0 for no selection; the id is thus the mean type plus
  // 1, which comboBoxChanged takes off again.
  for (int i = 0; i < OVERVIEW_MEAN_TYPES; ++i) meanTypeCombo.addItem(meanItems[i], i + 1);
  place(*this, meanTypeCombo, "mean", {540, 4, 120, 24});
  analysisview::setUpLabel(meanTypeLabel, "Mean Type");
  place(*this, meanTypeLabel, "mean", {456, 4, 80, 24});
  place(*this, sumToggle, "phantom center toggle button", {108, 51, 256, 20});
  analysisview::setUpLabel(showLabel, "Show");
  place(*this, showLabel, "show label", {8, 31, 96, 24});
  analysisview::setUpLabel(showEqualizerLabel, "Show Equalizer");
  place(*this, showEqualizerLabel, "show equalizer label", {432, 30, 104, 24});
  analysisview::setUpComboBox(showEqualizerCombo);
  place(*this, showEqualizerCombo, "show equalizer", {540, 32, 120, 24});
  addAndMakeVisible(frame.plot);

  for (juce::ComboBox* box : {&micCombo, &meanTypeCombo, &showEqualizerCombo}) box->addListener(this);
  for (juce::Button* button :
       {static_cast<juce::Button*>(&meanToggle), static_cast<juce::Button*>(&sumToggle)})
    button->addListener(this);
  // Comes last, since it calls resized, which places the plot and controls built above.
  setSize(600, 500);
}

OverviewComponent::~OverviewComponent() = default;

void OverviewComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(analysisview::background)); }

void OverviewComponent::resized() {
  meanTypeCombo.setBounds(540, 4, 120, 24);
  showEqualizerLabel.setBounds(432, 30, 104, 24);
  showEqualizerCombo.setBounds(540, 32, 120, 24);
  frame.plot.setBounds(FrequencyPlotFrame::plotBounds(getWidth(), getHeight()));
  computeYGrid();
}

void OverviewComponent::computeYGrid() { frame.computeYGrid(getWidth(), delegate.liveState().main.spl != 0); }

// Notifications stay off, as a change would otherwise come back through the listeners and be
// written to the project as a user's choice.
void OverviewComponent::refreshFromDelegate() {
  const ProjectState& live = delegate.working();
  const OverviewSettings& view = live.overview;
  const MeasurementSettings& m = live.measurement;
  meanToggle.setToggleState(view.mean != 0, juce::dontSendNotification);
  meanTypeCombo.setSelectedId(view.mean_type + 1, juce::dontSendNotification);
  sumToggle.setToggleState(view.phantom != 0, juce::dontSendNotification);

  analysisview::fillPositions(micCombo, live, true, true);
  micCombo.setSelectedId(view.mic + 1, juce::dontSendNotification);

  showEqualizerCombo.clear(juce::dontSendNotification);
  showEqualizerCombo.addItem("None", 1);
  // Limits a stored count that is negative or too large before it drives the loop over the names
  // and mask bits.
  const int speakers = juce::jlimit(0, static_cast<int>(PROJECT_MAX_SPEAKERS), static_cast<int>(m.nchan_spk));
  // The id carries the loudspeaker index, not the row: with loudspeakers 0 and 2 included the ids
  // are 2 and 4, and comboBoxChanged subtracts 2 to get the index back.
  for (int i = 0; i < speakers; ++i)
    if ((live.main.spk_include >> i) & 1u)
      showEqualizerCombo.addItem(ui::textFromField(m.names_spk[i]), i + 2);
  showEqualizerCombo.setSelectedId(view.eq_show != 0 ? live.main.spk_select + 2 : 1,
                                   juce::dontSendNotification);
  updatePlot();
}

void OverviewComponent::comboBoxChanged(juce::ComboBox* box) {
  const int id = box->getSelectedId();
  // No selection has id 0 and would become a microphone or mean type of -1.
  if (id == 0) return;
  OverviewSettings view = delegate.working().overview;
  if (box == &micCombo) {
    view.mic = id - 1;
  } else if (box == &meanTypeCombo) {
    view.mean_type = id - 1;
  } else {
    view.eq_show = id == 1 ? 0 : 1;
    // Choosing None leaves spk_select alone, so the selected loudspeaker is kept while its
    // equaliser is hidden.
    MainSettings main = delegate.working().main;
    if (id != 1) main.spk_select = id - 2;
    delegate.setMainSettings(main);
  }
  delegate.setOverviewSettings(view);
  updatePlot();
}

void OverviewComponent::buttonClicked(juce::Button* button) {
  OverviewSettings view = delegate.working().overview;
  if (button == &meanToggle) view.mean = meanToggle.getToggleState() ? 1 : 0;
  if (button == &sumToggle) view.phantom = sumToggle.getToggleState() ? 1 : 0;
  delegate.setOverviewSettings(view);
}

void OverviewComponent::showVerificationCurves() {
  const ProjectState& live = delegate.liveState();
  const int count = juce::jmin(delegate.verificationCurves(), static_cast<int>(PROJECT_MAX_SPEAKERS));
  // The verification curves lie on the plot axis of their measurement.
  curves.takeAxis(cal_main_state()->axis);
  CurveStyler styler;
  int n = 0;
  // i counts loudspeakers and n filled records, so skipped loudspeakers leave no gap: with 0 and 2
  // included, loudspeaker 2 lands in record 1.
  for (int i = 0; i < count && n < frame.recordCount(); ++i) {
    if (((live.main.spk_include >> i) & 1u) == 0) continue;
    if (delegate.verificationWasBassManaged() && ((live.measurement.subs >> i) & 1u)) continue;
    GraphCurve& r = frame.record(n);
    const CurveStyle style = styler.next(CURVE_MEASURED);
    r.type = CURVE_MEASURED;
    r.x = curves.kHz;
    r.y = delegate.verificationFreqCurve(i, &r.count);
    r.colour = juce::Colour(style.argb);
    r.thickness = style.width;
    r.name = ui::textFromField(live.measurement.names_spk[i]);
    ++n;
  }
  // With no curve left the plot keeps what it showed. The offset lowers the top of the range: a
  // maximum of 10 and an offset of 3 give 7.
  if (n > 0) publish(n, live.main.max_dB - delegate.verificationOffset());
}

void OverviewComponent::updatePlot() {
  if (cal_main_buffers()->excitation == nullptr) return;
  if (delegate.showsVerification() && delegate.verificationCurves() != 0) {
    // A negative count also ends here: the plot stays as it is and the overview is not computed in
    // its place.
    if (delegate.verificationCurves() > 0) showVerificationCurves();
    return;
  }
  const auto result = analysisview::updateWhenDirty(
      delegate, AnalysisTabs::overview, analysisview::LibraryParams::includedLoudspeakers, overviewEqView,
      [this] {
        LoudspeakerKinds kinds;
        delegate.countLoudspeakerKinds(&kinds.large, &kinds.small, &kinds.subs, &kinds.frontLarge);
        const ProjectState& live = delegate.liveState();
        return computeOverview(live, planOverview(live, kinds, cal_main_state()->nspk), curves);
      });
  // Without a result the plot and its records stay untouched.
  if (result) publish(frame.fillRecords(curves), result->levels.top_dB);
}

void OverviewComponent::publish(int count, float top_dB) {
  const ProjectState& live = delegate.liveState();
  frame.show(count, top_dB, live.main.range_dB, live.overview.legend, getWidth(), live.main.spl != 0);
}
