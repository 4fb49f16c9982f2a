/*
 * Shows impulse responses over a time window, with controls for the microphone position, the
 * offset mode and a display filter. Control handlers copy the current settings from the delegate,
 * change a field and hand the whole set back; refreshFromDelegate goes the other way and fills the
 * controls. Drawing runs through updatePlot, which fetches curves from timeDomainCurves, describes
 * them in the frame's records and derives the level range that computeYGrid turns into ticks.
 */
#include "TimeDomainComponent.h"

#include <cstring>

#include "AnalysisUpdate.h"
#include "AnalysisViewControls.h"
#include "time_domain_frame.h"
#include "ui/text.h"

namespace {

enum { timeDomainRecords = CAL_TIME_PLOT_SLOTS };

}  // namespace

// While verification curves are shown they are returned on each call, bypassing updateWhenDirty.
// An empty result tells updatePlot to leave the plot as it is.
std::optional<TimePlotCurves> timeDomainCurves(CALDelegate& delegate) {
  if (!delegate.hasTimeResponses()) return std::nullopt;
  if (delegate.verificationCurves() > 0 && delegate.showsVerification())
    return delegate.verificationTimePlot();
  return analysisview::updateWhenDirty(delegate, AnalysisTabs::timeDomain,
                                       analysisview::LibraryParams::includedLoudspeakers, std::nullopt,
                                       [&delegate] { return delegate.computeTimePlot(TIME_PLOT_VIEW); });
}

TimeDomainComponent::TimeDomainComponent(CALDelegate& delegate_)
    : delegate(delegate_), frame(delegate_, timeDomainRecords) {
  using analysisview::place;
  using analysisview::setUpSlider;
  analysisview::setUpLabel(micLabel, "Microphone");
  place(*this, micLabel, "mic label", {8, 4, 96, 24});
  analysisview::setUpComboBox(micCombo);
  micCombo.setTooltip("The Microphone Position to show");
  place(*this, micCombo, "mic combo box", {108, 4, 316, 24});
  largeOffsetToggle.setTooltip("Large impulse response offset");
  place(*this, largeOffsetToggle, "large ir offset toggle button", {476, 4, 156, 24});
  setUpSlider(frequencySlider, 20.0, 20000.0, 20.0, " Hz");
  place(*this, frequencySlider, "frequency slider", {292, 36, 160, 24});
  analysisview::setUpComboBox(filterCombo);
  filterCombo.setTooltip("Filter time domain response");
  // Item ids are the filter setting plus one, as JUCE reserves id 0 for no selection; Low Pass, id
  // 2, is stored as 1.
  filterCombo.addItem("Filter Off", 1);
  filterCombo.addItem("Low Pass", 2);
  filterCombo.addItem("High Pass", 3);
  filterCombo.addItem("Band Pass", 4);
  place(*this, filterCombo, "filter combo box", {108, 36, 176, 24});
  setUpSlider(octavesSlider, 0.2, 10.0, 0.1, " oct");
  place(*this, octavesSlider, "octaves slider", {460, 36, 160, 24});

  frame.plot.yLabel = "amplitude";
  frame.plot.xFormatter = std::make_unique<KV_StringFormater>("%7.1f [ms]", 1.0f);
  addAndMakeVisible(frame.plot);

  micCombo.addListener(this);
  filterCombo.addListener(this);
  largeOffsetToggle.addListener(this);
  frequencySlider.addListener(this);
  octavesSlider.addListener(this);
  // Causes the first resized() and through it computeYGrid, so the delegate must already supply
  // working settings, and the ticks come from the default yMax and yMin of 1 and -1.
  setSize(600, 500);
}

TimeDomainComponent::~TimeDomainComponent() = default;

void TimeDomainComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(analysisview::background)); }

void TimeDomainComponent::resized() {
  frame.plot.setBounds(8, 88, getWidth() - 8, getHeight() - 96);
  computeYGrid();
}

void TimeDomainComponent::refreshFromDelegate() {
  const ProjectState& working = delegate.working();
  const TimeDomainSettings& view = working.time_domain;
  analysisview::fillPositions(micCombo, working, true, false);
  // Notifications are suppressed here and below; otherwise loading a value could run the handlers,
  // which write settings back to the delegate.
  micCombo.setSelectedId(view.mic + 1, juce::dontSendNotification);
  largeOffsetToggle.setToggleState(view.large_ir_offset != 0, juce::dontSendNotification);
  filterCombo.setSelectedId(view.ir_filter + 1, juce::dontSendNotification);
  frequencySlider.setValue(view.ir_filter_Hz, juce::dontSendNotification);
  octavesSlider.setValue(view.ir_filter_oct, juce::dontSendNotification);

  const TimeDomainEnables enables = timeDomainEnables(view);
  filterCombo.setEnabled(enables.filter);
  frequencySlider.setEnabled(enables.frequency);
  octavesSlider.setEnabled(enables.octaves);
  updatePlot();
}

void TimeDomainComponent::updatePlot() {
  const TimeDomainSettings& view = delegate.working().time_domain;
  const DrawnTimeWindow window = timeDomainWindow(view);
  const std::optional<TimePlotCurves> curves = timeDomainCurves(delegate);
  if (!curves || curves->count <= 0) return;

  // The records point into timeAxis, whose storage may move when it is refilled, so each shown
  // record gets the pointer again below. Later records may keep an old pointer, but show() hands
  // over only the first ones.
  fillTimeAxis(timeAxis, curves->length, window.start_ms, window.stop_ms);
  const int shown = std::min(curves->count, frame.recordCount());
  for (int k = 0; k < shown; ++k) {
    GraphCurve& r = frame.record(k);
    r.type = 0;
    r.x = timeAxis.data();
    r.y = curves->curves[k];
    r.count = curves->length;
    r.colour = juce::Colour(paletteColour(k));
    r.thickness = 2.0f;
    // A curve's name is a name slot's text or a shorter literal: read up to
    // its end, never a whole slot's width past it.
    const char* name = curves->names[k] != nullptr ? curves->names[k] : "";
    r.name = ui::textFromBytes(std::string_view(name, strnlen(name, PROJECT_NAME_SIZE)));
  }
  // The range is symmetric about zero because linear amplitudes take both signs. It is set before
  // computeYGrid, which reads yMax and yMin, and the ticks are in place before show() repaints.
  yMax = amplitudeRange(curves->yRange_dB);
  yMin = -yMax;
  computeYGrid();
  frame.show(shown, window.start_ms, window.stop_ms, yMin, yMax, view.legend);
}

void TimeDomainComponent::computeYGrid() {
  const DrawnTimeWindow window = timeDomainWindow(delegate.working().time_domain);
  // amplitudeTicks fills frame.levelTicks while the arguments are evaluated, so the list is ready
  // when setTicks hands it to the plot.
  frame.setTicks(window.start_ms, window.stop_ms, getWidth(), amplitudeTicks(yMax, yMin, frame.levelTicks));
}

void TimeDomainComponent::comboBoxChanged(juce::ComboBox* box) {
  TimeDomainSettings view = delegate.working().time_domain;
  if (box == &micCombo) {
    view.mic = micCombo.getSelectedId() - 1;
  } else {
    view.ir_filter = filterCombo.getSelectedId() - 1;
    updatePlot();
  }
  delegate.setTimeDomainSettings(view);
  updatePlot();
}

void TimeDomainComponent::buttonClicked(juce::Button*) {
  TimeDomainSettings view = delegate.working().time_domain;
  view.large_ir_offset = largeOffsetToggle.getToggleState() ? 1 : 0;
  delegate.setTimeDomainSettings(view);
}

// Slider values are stored when a drag ends, since sliderValueChanged does nothing; positions
// passed on the way do not reach the settings.
void TimeDomainComponent::sliderDragEnded(juce::Slider* slider) {
  TimeDomainSettings view = delegate.working().time_domain;
  if (slider == &frequencySlider) view.ir_filter_Hz = static_cast<float>(frequencySlider.getValue());
  if (slider == &octavesSlider) view.ir_filter_oct = static_cast<float>(octavesSlider.getValue());
  delegate.setTimeDomainSettings(view);
}
