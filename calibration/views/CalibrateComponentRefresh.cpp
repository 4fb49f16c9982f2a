// CalibrateComponent::updateGUI: every control refilled from the
// controller's working copy without notifications.

#include "CalibrateComponent.h"
#include "ControlValues.h"
#include "cal.h"
#include "tuning_page.h"
#include "ui/text.h"

namespace {

// The software type for which the crossover toggle is hidden.
constexpr int twoOutputSoftwareType = 2000;

// Rebuilds the list from nothing, so ticks of the previous project cannot remain. The box text is
// updated last, once the ticks are all in place.
void fillList(MultiselectComboBox& list, const std::vector<SelectionListItem>& items) {
  list.clear();
  for (const auto& item : items) {
    list.addItem(ui::textFromBytes(item.text), item.id);
    if (item.ticked) list.setItemTicked(item.id, true);
  }
  list.updateText();
}

// A stored value that is not finite is shown as the matching end of the slider's range. Only the
// display is corrected; the settings keep what they hold.
void showWindow(DoubleSlider& window, double start, double stop) {
  start = finiteOr(start, window.slider->getMinValue());
  stop = finiteOr(stop, window.slider->getMaxValue());
  window.slider->setMinAndMaxValues(start, stop, juce::dontSendNotification);
  window.minLabel->setValue(start);
  window.maxLabel->setValue(stop);
}

// A time window's range from `lowest` to the longest impulse response.
void setTimeWindowRange(DoubleSlider& window, double lowest, double longest) {
  // The start label stops at 300 ms, and the stop label begins 1 ms above the lowest time: with
  // -20 as the lowest, a stop of -19 or later can be typed.
  window.setRange(lowest, longest);
  window.setMinLabelRange(lowest, 300.0, 0.1);
  window.setMaxLabelRange(lowest + 1.0, longest, 0.1, 1.0);
}

}  // namespace

// The verification refresh may switch the curves off, so it has to come before the current view is
// redrawn. The per-tab visibility is set by calling the change handler directly, without notifying
// other listeners. A locked project disables the lists and the normalize controls, while the range
// sliders are left as they are.
void CalibrateComponent::updateGUI() {
  refreshLists();
  refreshRanges();
  refreshVerification();
  refreshLegend();
  refreshApplyXo();
  display->refreshCurrentTab();
  delegateChanged(CALDelegate::tabControlsChanged);
  const bool unlocked = delegate.working().main.lock == 0;
  for (juce::Component* control : std::initializer_list<juce::Component*>{
           normalizeLabel.get(), normalizeSlider.get(), speakersLabel.get(), micsLabel.get(),
           speakerList.get(), micList.get()})
    control->setEnabled(unlocked);
}

// The channel counts are clamped to the capacity of the project's arrays before the names are
// read.
void CalibrateComponent::refreshLists() {
  const ProjectState& w = delegate.working();
  const MeasurementSettings& m = w.measurement;
  const int speakers = juce::jlimit(0, static_cast<int>(PROJECT_MAX_SPEAKERS), static_cast<int>(m.nchan_spk));
  const int mics = juce::jlimit(0, static_cast<int>(PROJECT_MAX_MICS), static_cast<int>(m.nchan_mic));
  fillList(*speakerList, selectionListItems(speakers, m.names_spk, w.main.spk_include, w.main.spk_group_on,
                                            w.main.spk_group_name, "Edit Loudspeaker Groups..."));
  fillList(*micList, selectionListItems(mics, m.names_mic, w.main.mic_include, w.main.mic_group_on,
                                        w.main.mic_group_name, "Edit Mic Positions Groups..."));
}

// Ranges are set before values, because a JUCE slider clamps a value to the range it has at that
// moment. A window set first would be cut to the previous maximum length.
void CalibrateComponent::refreshRanges() {
  const ProjectState& w = delegate.working();
  const double longest = w.main.ir_len_max_ms;
  maxIrValue->setValue(longest);

  setTimeWindowRange(*irWindow, -20.0, longest);
  showWindow(*irWindow, w.main.ir_start_ms, w.main.ir_stop_ms);
  showWindow(*freqRange, w.main.f_min_Hz, w.main.f_max_Hz);
  showWindow(*distortionFreqRange, w.distortion.f_min_Hz, w.distortion.f_max_Hz);
  setTimeWindowRange(*timeDomainWindow, -20.0, longest);
  showWindow(*timeDomainWindow, w.time_domain.ir_start_ms, w.time_domain.ir_stop_ms);
  // This window begins at the project's impulse-response origin instead of the fixed -20 ms.
  setTimeWindowRange(*lioWindow, w.ir_origin_ms, longest);
  showWindow(*lioWindow, w.time_domain.ir_lio_start_ms, w.time_domain.ir_lio_stop_ms);
  // Values snap to steps of 10 counted from 80, so a stored 123 ms is displayed as 120.
  clarityTimeSlider->setRange(80.0, longest, 10.0);
  clarityTimeSlider->setValue(w.clarity.ir_stop_ms, juce::dontSendNotification);

  const struct {
    juce::Slider* slider;
    float value;
  } values[] = {{maxSlider.get(), w.main.max_dB},
                {distortionMaxSlider.get(), w.distortion.max_dB},
                {rangeSlider.get(), w.main.range_dB},
                {decayMaxSlider.get(), w.waterfall.max_dB},
                {decayRangeSlider.get(), w.waterfall.range_dB},
                {distortionRangeSlider.get(), w.distortion.range_dB},
                {yRangeSlider.get(), w.time_domain.ir_y_range_dB},
                {lioYRangeSlider.get(), w.time_domain.ir_lio_y_range_dB},
                {clarityYRangeSlider.get(), w.clarity.ir_y_range_dB},
                {normalizeSlider.get(), w.main.normalize_dB}};
  for (const auto& v : values) v.slider->setValue(v.value, juce::dontSendNotification);
  // The reverse of comboBoxChanged: a stored 0 selects item 1.
  smoothingBox->setSelectedId(w.main.smoothing + 1, juce::dontSendNotification);
}

// Showing the curves needs both a loaded excitation and verification data; if either is missing
// the display is switched off but its offset kept. This happens before the toggle is filled, so
// the toggle shows the corrected state. No listeners are notified, which lets it run inside a
// refresh.
void CalibrateComponent::refreshVerification() {
  const bool measured = cal_main_buffers()->excitation != nullptr;
  const bool verified = delegate.verificationCurves() > 0;
  if (!measured || !verified) delegate.setVerificationDisplay(false, delegate.verificationOffset());
  showVerificationToggle->setToggleState(delegate.showsVerification(), juce::dontSendNotification);
  showVerificationToggle->setEnabled(verified);
  adjustScaleSlider->setValue(delegate.verificationOffset(), juce::dontSendNotification);
  adjustScaleSlider->setEnabled(verified);
}

// A view without a legend setting has neither the legend box nor the save button.
void CalibrateComponent::refreshLegend() {
  const int32_t* legend = viewLegend(delegate.working(), getAnalysisTabIndex());
  legendBox->setVisible(legend != nullptr);
  saveGraphButton->setVisible(legend != nullptr);
  if (legend != nullptr) legendBox->setSelectedId(*legend + 1, juce::dontSendNotification);
}

// The enabled state depends on both the working copy and the live state, whereas visibility and
// tick come from the working copy alone.
void CalibrateComponent::refreshApplyXo() {
  const ProjectState& w = delegate.working();
  applyXoToggle->setVisible(w.format.software_type != twoOutputSoftwareType);
  applyXoToggle->setEnabled(applyXoEnabled(w, delegate.liveState()));
  applyXoToggle->setToggleState(w.main.apply_bm_xo != 0, juce::dontSendNotification);
}
