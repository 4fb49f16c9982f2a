/*
 * Lets the user choose microphone, loudspeaker, distortion type and time window, and plots the
 * resulting distortion curves. Each handler copies the working settings block, changes its own
 * fields and hands the block back to the delegate, so the other fields keep their values.
 * updatePlot computes from the live state into curves and impulseSamples, and redraws only when
 * there is a new result. Window changes are stored at the end of a drag, or at once when no thumb
 * is being dragged.
 */
#include "DistortionComponent.h"

#include "AnalysisUpdate.h"
#include "AnalysisViewControls.h"
#include "ControlValues.h"

namespace {

// The distortion plot takes the equaliser handles of the overview's plot.
constexpr CALDelegate::EqView distortionPlotEqView = overviewEqView;

}  // namespace

DistortionComponent::DistortionComponent(CALDelegate& delegate_)
    : delegate(delegate_), frame(delegate_, distortionPlotEqView, DISTORTION_CURVES_MAX, false) {
  using analysisview::place;
  analysisview::setUpLabel(micLabel, "Microphone");
  place(*this, micLabel, "mic label", {8, 32, 96, 24});
  analysisview::setUpComboBox(micCombo);
  micCombo.setTooltip("Select microphone position for distortion computation");
  place(*this, micCombo, "mic combo box", {108, 32, 316, 24});
  analysisview::setUpLabel(speakerLabel, "Loudspeaker");
  place(*this, speakerLabel, "spk label", {8, 8, 96, 24});
  analysisview::setUpComboBox(speakerCombo);
  speakerCombo.setTooltip("Select loudspeaker for distortion computation");
  place(*this, speakerCombo, "spk combo box", {108, 4, 316, 24});
  analysisview::setUpLabel(directSoundLabel, "Fundamental");
  place(*this, directSoundLabel, "direct sound label", {12, 60, 92, 24});
  place(*this, directSoundRange, "Direct Sound Range", {108, 60, 278, 24});
  analysisview::setUpSlider(scaleSlider, -100.0, 6.0, 1.0, " dB");
  place(*this, scaleSlider, "amplitude scale slider", {428, 60, 200, 24});
  analysisview::setUpLabel(scaleLabel, "scale");
  place(*this, scaleLabel, "amplitude scale label", {388, 60, 40, 24});
  normalizeToggle.setTooltip("Normalise distortion spectra");
  place(*this, normalizeToggle, "normalize toggle button", {16, 80, 88, 24});
  harmonicsSlider.setTooltip("Number of harmonics to show and use for THD computation");
  harmonicsSlider.setSliderStyle(juce::Slider::IncDecButtons);
  harmonicsSlider.setTextBoxStyle(juce::Slider::TextBoxLeft, false, 30, 20);
  harmonicsSlider.setRange(1.0, 7.0, 1.0);
  place(*this, harmonicsSlider, "number of harmonics slider", {568, 4, 92, 24});
  analysisview::setUpLabel(harmonicsLabel, "Number of harmonics");
  place(*this, harmonicsLabel, "amplitude scale label", {428, 6, 140, 24});
  analysisview::setUpComboBox(typeCombo);
  typeCombo.setTooltip("Distortion types");
  for (int i = 0; i < DISTORTION_TYPES; ++i) typeCombo.addItem(kDistortionTypeNames[i], i + 1);
  place(*this, typeCombo, "distortion combo box", {428, 32, 228, 24});

  analysisview::setUpWindowSlider(*this, directSoundRange, windowLimitMs());
  // This later range is the one in force: the buttons step from 1 to 6.
  harmonicsSlider.setRange(1.0, 6.0, 1.0);
  // The hidden toggle is still filled by refreshFromDelegate, so it mirrors the stored normalize
  // value.
  normalizeToggle.setVisible(false);
  addAndMakeVisible(frame.plot);

  micCombo.addListener(this);
  speakerCombo.addListener(this);
  typeCombo.addListener(this);
  scaleSlider.addListener(this);
  harmonicsSlider.addListener(this);
  normalizeToggle.addListener(this);
  setSize(600, 400);
}

DistortionComponent::~DistortionComponent() { directSoundRange.slider->removeListener(this); }

void DistortionComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(analysisview::background)); }

void DistortionComponent::resized() {
  frame.plot.setBounds(FrequencyPlotFrame::plotBounds(getWidth(), getHeight()));
  computeYGrid();
}

void DistortionComponent::computeYGrid() { frame.computeYGrid(getWidth(), false); }

// The window slider ends at the longest impulse response or at 200 ms, whichever is less: 500 ms
// gives 200, 120 ms gives 120. The cast is needed because std::min takes two values of one type.
double DistortionComponent::windowLimitMs() const {
  return std::min(static_cast<double>(delegate.working().main.ir_len_max_ms), 200.0);
}

void DistortionComponent::refreshFromDelegate() {
  const ProjectState& working = delegate.working();
  const DistortionSettings& view = working.distortion;
  // The limit is worked out anew on each refresh, because ir_len_max_ms belongs to the main
  // settings and can change without this view.
  analysisview::showWindow(directSoundRange, windowLimitMs(), view.ds_start_ms, view.ds_stop_ms);
  scaleSlider.setValue(view.ds_y_range_dB, juce::dontSendNotification);
  harmonicsSlider.setValue(distortionHarmonics(view.n_harmonics), juce::dontSendNotification);

  analysisview::fillLoudspeakers(speakerCombo, working, false);
  speakerCombo.setSelectedId(itemIdOf(view.spk), juce::dontSendNotification);
  analysisview::fillPositions(micCombo, working, false, false);
  micCombo.setSelectedId(itemIdOf(view.mic), juce::dontSendNotification);
  typeCombo.setSelectedId(itemIdOf(view.type), juce::dontSendNotification);
  normalizeToggle.setToggleState(view.normalize != 0, juce::dontSendNotification);
  updatePlot();
}

void DistortionComponent::updatePlot() {
  const ProjectState& live = delegate.liveState();
  // Neither loudspeaker parameters nor an equaliser view are asked for here; the lambda runs the
  // computation and fills both buffers.
  const auto result = analysisview::updateWhenDirty(
      delegate, AnalysisTabs::distortion, analysisview::LibraryParams::unchanged, std::nullopt,
      [&] { return computeDistortion(live, curves, impulseSamples); });
  // Without a new result or without curves the plot keeps what it shows.
  if (!result || curves.size() == 0) return;
  const DistortionSettings& view = live.distortion;
  frame.show(frame.fillRecords(curves), view.max_dB, view.range_dB, view.legend, getWidth(), false);
}

// Changes only the block passed in; the caller must hand it to the delegate for the window to take
// effect.
void DistortionComponent::takeWindow(DistortionSettings& view) const {
  view.ds_start_ms = static_cast<float>(directSoundRange.slider->getMinValue());
  view.ds_stop_ms = static_cast<float>(directSoundRange.slider->getMaxValue());
}

// Storing at the end of the drag gives one settings change per gesture instead of one for each
// step of the thumb.
void DistortionComponent::sliderDragEnded(juce::Slider* slider) {
  DistortionSettings view = delegate.working().distortion;
  if (slider == directSoundRange.slider.get()) takeWindow(view);
  if (slider == &scaleSlider) view.ds_y_range_dB = static_cast<float>(scaleSlider.getValue());
  delegate.setDistortionSettings(view);
  updatePlot();
}

void DistortionComponent::sliderValueChanged(juce::Slider* slider) {
  // JUCE reports -1 when no thumb is held, as when the value changes by other means than dragging.
  // No drag end will follow then, so the window is stored here. During a drag the call falls
  // through to the plot update, and sliderDragEnded stores the window.
  if (slider == directSoundRange.slider.get() && slider->getThumbBeingDragged() < 0) {
    DistortionSettings view = delegate.working().distortion;
    takeWindow(view);
    delegate.setDistortionSettings(view);
    updatePlot();
    return;
  }
  updatePlot();
  if (slider == &harmonicsSlider) {
    DistortionSettings view = delegate.working().distortion;
    // The harmonics count is stored on the value change, as sliderDragEnded fills in only the
    // window and the scale.
    view.n_harmonics = static_cast<int32_t>(harmonicsSlider.getValue());
    delegate.setDistortionSettings(view);
  }
}

void DistortionComponent::comboBoxChanged(juce::ComboBox* box) {
  DistortionSettings view = delegate.working().distortion;
  const int id = box->getSelectedId();
  // Item ids are one above the stored indices: choosing item 3 stores 2, and an empty selection,
  // id 0, stores -1.
  if (box == &micCombo) view.mic = id - 1;
  if (box == &speakerCombo) view.spk = id - 1;
  if (box == &typeCombo) view.type = id - 1;
  delegate.setDistortionSettings(view);
  updatePlot();
}

void DistortionComponent::buttonClicked(juce::Button*) {
  DistortionSettings view = delegate.working().distortion;
  view.normalize = normalizeToggle.getToggleState() ? 1 : 0;
  delegate.setDistortionSettings(view);
}
