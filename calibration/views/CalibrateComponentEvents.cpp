// What the Tuning page's controls do: each edit goes into the controller's
// working copy and through the block's setter, whose change type 2 brings
// the page back through updateGUI.

#include <memory>

#include "CALPreferences.h"
#include "CalibrateComponent.h"
#include "EditGroupsDialog.h"
#include "GraphImageExport.h"
#include "MeasurementSupport.h"
#include "tuning_page.h"
#include "ui/save_chooser.h"
#include "ui/services.h"
#include "ui/text.h"

namespace {

// The ticked items with ids 1 to count as a mask.
uint64_t tickedMask(const MultiselectComboBox& list, int count) {
  // Item id n stands for bit n - 1, so ticks on items 1 and 3 give 0b101, which is 5. The bound of
  // 64 keeps the shift within the mask's width, where a larger shift would be undefined.
  uint64_t mask = 0;
  for (int i = 0; i < count && i < 64; ++i)
    if (list.isItemTicked(i + 1)) mask |= uint64_t{1} << i;
  return mask;
}

// The first ticked group entry's group, or -1.
int tickedGroup(const MultiselectComboBox& list, int count, const int32_t* groupOn) {
  // Group entries follow the channel items, so with 8 channels group 2 has id 8 + 1 + 2 = 11. Ids
  // are counted over all groups, including those switched off, and the lowest ticked group wins.
  for (int g = 0; g < PROJECT_GROUPS; ++g)
    if (groupOn[g] != 0 && list.isItemTicked(count + 1 + g)) return g;
  return -1;
}

}  // namespace

// ==== The two lists ====

void CalibrateComponent::selectionChanged(MultiselectComboBox* box) {
  if (box == speakerList.get())
    speakerListChanged();
  else if (box == micList.get())
    micListChanged();
}

// The groups dialog edits the working block: the edited copy goes in before
// it opens and comes back when it closes.
void CalibrateComponent::speakerListChanged() {
  // Works on a copy of the main settings that reaches the controller only through the setters
  // below. A ticked group replaces the individual ticks entirely, including what
  // autoLinkedSpeakers made of them.
  MainSettings main = delegate.working().main;
  const int count = delegate.working().measurement.nchan_spk;
  uint64_t mask = autoLinkedSpeakers(main, count, tickedMask(*speakerList, count));
  const int group = tickedGroup(*speakerList, count, main.spk_group_on);
  if (group >= 0) mask = main.spk_group[group];
  main.spk_include = mask;
  if (speakerList->isItemTicked(editListItemId(count))) {
    delegate.setWorkingMainSettings(main);
    delegate.editLoudspeakerGroups();
    // Read again because the local copy predates the dialog; sending the old one would undo the
    // group edits.
    main = delegate.working().main;
  }
  delegate.setMainSettings(main);
}

// Unlike the loudspeaker list, the new mask does not go in before the dialog opens. It is worked
// out first from the groups as they were listed, then laid over the settings read after the dialog
// closes, so group edits survive and the mask still reflects the ticks made here.
void CalibrateComponent::micListChanged() {
  const MainSettings& shown = delegate.working().main;
  const int count = delegate.working().measurement.nchan_mic;
  uint64_t mask = tickedMask(*micList, count);
  const int group = tickedGroup(*micList, count, shown.mic_group_on);
  if (group >= 0) mask = shown.mic_group[group];
  if (micList->isItemTicked(editListItemId(count))) EditGroupsDialog::runWindow(delegate, 1);
  MainSettings main = delegate.working().main;
  main.mic_include = mask;
  delegate.setMainSettings(main);
}

// ==== Sliders ====

void CalibrateComponent::sliderValueChanged(juce::Slider* slider) {
  // Handles the two-thumb sliders only, and only when no thumb is held (JUCE then reports -1). A
  // drag therefore does not push settings at each mouse move; it is applied once, by
  // sliderDragEnded.
  for (DoubleSlider* range :
       {lioWindow.get(), irWindow.get(), timeDomainWindow.get(), distortionFreqRange.get(), freqRange.get()})
    if (slider == range->slider.get() && slider->getThumbBeingDragged() < 0) applySlider(slider);
}

void CalibrateComponent::sliderDragEnded(juce::Slider* slider) { applySlider(slider); }

// The start and stop arguments refer to fields of the caller's settings copy. On entry start still
// holds the old value, which limitTimeWindow needs beside the two new thumb positions, so it must
// not be overwritten before that call.
void CalibrateComponent::applyWindow(DoubleSlider& window, float& start, float& stop, double limit) {
  const TimeWindow w =
      limitTimeWindow(start, window.slider->getMinValue(), window.slider->getMaxValue(), limit);
  start = static_cast<float>(w.start);
  stop = static_cast<float>(w.stop);
  // The limited window goes back to the thumbs so that slider and settings agree. A notification
  // here could return through sliderValueChanged and apply the window a second time.
  window.slider->setMinAndMaxValues(w.start, w.stop, juce::dontSendNotification);
}

// Finds the settings field by comparing slider pointers, changes it in a private copy of the
// project and passes on just the block that holds it. A slider matching no branch changes nothing.
void CalibrateComponent::applySlider(juce::Slider* slider) {
  const auto copy = std::make_unique<ProjectState>(delegate.working());
  ProjectState& w = *copy;
  // For single-value sliders only; the two-thumb ones must be read through their minimum and
  // maximum values.
  auto value = [slider] { return static_cast<float>(slider->getValue()); };
  if (slider == irWindow->slider.get()) {
    applyWindow(*irWindow, w.main.ir_start_ms, w.main.ir_stop_ms, w.main.ir_len_max_ms);
    delegate.setMainSettings(w.main);
  } else if (slider == freqRange->slider.get()) {
    w.main.f_min_Hz = static_cast<float>(slider->getMinValue());
    w.main.f_max_Hz = static_cast<float>(slider->getMaxValue());
    delegate.setMainSettings(w.main);
  } else if (slider == distortionFreqRange->slider.get()) {
    w.distortion.f_min_Hz = static_cast<float>(slider->getMinValue());
    w.distortion.f_max_Hz = static_cast<float>(slider->getMaxValue());
    // The conditional expression names a field, not a value, so the assignment writes to whichever
    // one belongs to the slider. Here the last alternative is the normalize slider.
    delegate.setDistortionSettings(w.distortion);
  } else if (slider == maxSlider.get() || slider == rangeSlider.get() || slider == normalizeSlider.get()) {
    (slider == maxSlider.get()     ? w.main.max_dB
     : slider == rangeSlider.get() ? w.main.range_dB
                                   : w.main.normalize_dB) = value();
    delegate.setMainSettings(w.main);
  } else if (slider == distortionMaxSlider.get() || slider == distortionRangeSlider.get()) {
    (slider == distortionMaxSlider.get() ? w.distortion.max_dB : w.distortion.range_dB) = value();
    delegate.setDistortionSettings(w.distortion);
  } else if (slider == decayMaxSlider.get() || slider == decayRangeSlider.get()) {
    (slider == decayMaxSlider.get() ? w.waterfall.max_dB : w.waterfall.range_dB) = value();
    delegate.setWaterfallSettings(w.waterfall);
  } else if (slider == timeDomainWindow->slider.get()) {
    applyWindow(*timeDomainWindow, w.time_domain.ir_start_ms, w.time_domain.ir_stop_ms, w.main.ir_len_max_ms);
    delegate.setTimeDomainSettings(w.time_domain);
  } else if (slider == lioWindow->slider.get()) {
    // This window is limited by a length derived from the sampling rate, while the other two time
    // windows are limited by the maximum impulse-response length.
    applyWindow(*lioWindow, w.time_domain.ir_lio_start_ms, w.time_domain.ir_lio_stop_ms,
                largeOffsetWindowLimitMs(w.measurement.sfreq_Hz));
    delegate.setTimeDomainSettings(w.time_domain);
  } else if (slider == yRangeSlider.get() || slider == lioYRangeSlider.get()) {
    (slider == yRangeSlider.get() ? w.time_domain.ir_y_range_dB : w.time_domain.ir_lio_y_range_dB) = value();
    delegate.setTimeDomainSettings(w.time_domain);
  } else if (slider == clarityTimeSlider.get() || slider == clarityYRangeSlider.get()) {
    (slider == clarityTimeSlider.get() ? w.clarity.ir_stop_ms : w.clarity.ir_y_range_dB) = value();
    delegate.setClaritySettings(w.clarity, false);
  } else if (slider == adjustScaleSlider.get()) {
    // The curve offset is held by the controller outside the settings blocks. The current on/off
    // state is passed back unchanged, and listeners are notified explicitly because no block
    // setter runs here.
    delegate.setVerificationDisplay(delegate.showsVerification(), value());
    delegate.notifyListeners(CALDelegate::analysisChanged);
  }
}

// ==== Buttons ====

void CalibrateComponent::buttonClicked(juce::Button* button) {
  if (button == showVerificationToggle.get()) {
    showVerificationClicked();
  } else if (button == applyXoToggle.get()) {
    MainSettings main = delegate.working().main;
    main.apply_bm_xo = applyXoToggle->getToggleState() ? 1 : 0;
    delegate.setMainSettings(main);
  } else if (button == saveGraphButton.get()) {
    saveGraph();
  } else if (button == selectionsButton.get()) {
    // The selection is handled only after the menu has closed, as both ways of showing it return
    // the chosen id.
    selectionMenuChosen(showMenu ? showMenu(selectionMenu())
                                 : selectionMenu().showMenu(juce::PopupMenu::Options()));
  }
}

// Without verification curves the display is forced off, whatever the toggle says, and listeners
// are not notified. The offset is kept in both cases.
void CalibrateComponent::showVerificationClicked() {
  if (delegate.verificationCurves() < 1) {
    delegate.setVerificationDisplay(false, delegate.verificationOffset());
    return;
  }
  delegate.setVerificationDisplay(showVerificationToggle->getToggleState(), delegate.verificationOffset());
  // The views must be flagged before the notifications, since an analysis that runs only when
  // flagged would otherwise keep its old curves.
  delegate.markAnalysisViewsDirty();
  delegate.notifyListeners(CALDelegate::mixerChanged);
  delegate.notifyListeners(CALDelegate::analysisChanged);
}

// Does nothing when the current tab has no graph, and leaves quietly when the user cancels. The
// chosen folder is remembered only after a successful write, so a failed one does not change where
// the next dialog starts.
void CalibrateComponent::saveGraph() {
  GraphDisplay* graph = display->currentGraph();
  if (graph == nullptr) return;
  CALPreferences* preferences = getPreferences();
  ui::FileRequest request;
  request.title = "Save graph image as...";
  request.initial = preferences ? juce::File(preferences->getLastDataFileDirectory())
                                : juce::File::getSpecialLocation(juce::File::userHomeDirectory);
  request.patterns = "*.png";
  const auto chosen = ui::chooseFileToSave(request, ".png");
  if (!chosen) return;
  if (!writeGraphImage(*graph, *chosen)) {
    ui::showMessage(ui::Icon::warning, "ERROR!", "Could not save the graph.");
    return;
  }
  if (preferences) preferences->setLastDataFileDirectory(chosen->getParentDirectory().getFullPathName());
}

// ==== Speaker-microphone selections ====

juce::PopupMenu CalibrateComponent::selectionMenu() const {
  // Switched-off selections leave gaps in the ids instead of renumbering: with only the first and
  // third on, the ids are 1 and 3. PROJECT_SELECTIONS must stay below editSelectionsItem, or a
  // selection would share its id with a command.
  const MainSettings& main = delegate.working().main;
  juce::PopupMenu menu;
  for (int i = 0; i < PROJECT_SELECTIONS; ++i)
    if (main.gui_preset_on[i] != 0) menu.addItem(i + 1, ui::textFromField(main.gui_preset_name[i]));
  menu.addItem(editSelectionsItem, "Edit Selections...");
  menu.addItem(cancelSelectionsItem, "Cancel");
  return menu;
}

// Cancel and a dismissed menu match neither branch and only refresh the page.
void CalibrateComponent::selectionMenuChosen(int result) {
  if (result == editSelectionsItem) {
    delegate.editSpkMicSelections();
    delegate.setMainSettings(delegate.working().main);
  } else if (result >= 1 && result <= PROJECT_SELECTIONS) {
    const int selection = result - 1;
    MainSettings main = delegate.working().main;
    applySelectionIncludes(main, selection);
    delegate.setMainSettings(main);
    // The positions from what the setter left (it keeps the views on included positions).
    const auto w = std::make_unique<ProjectState>(delegate.working());
    // Both blocks come from the snapshot taken before this call, so the overview positions set by
    // applySelectionPositions are still there for the next setter.
    if (applySelectionPositions(*w, selection)) delegate.setTimeDomainSettings(w->time_domain);
    delegate.setOverviewSettings(w->overview);
  }
  updateGUI();
}

// ==== Combo boxes and the "Max IR length" value ====

void CalibrateComponent::comboBoxChanged(juce::ComboBox* box) {
  if (box == smoothingBox.get()) {
    MainSettings main = delegate.working().main;
    // JUCE combo boxes use id 0 for "nothing selected", so item ids are the stored value plus one:
    // id 1 stores 0.
    main.smoothing = smoothingBox->getSelectedId() - 1;
    delegate.setMainSettings(main);
  } else if (box == legendBox.get()) {
    legendChosen();
  }
}

// The pointer from viewLegend leads into the local copy, so writing through it changes the block
// that the switch then sends. A null pointer means the tab has no legend to set.
void CalibrateComponent::legendChosen() {
  const auto copy = std::make_unique<ProjectState>(delegate.working());
  ProjectState& w = *copy;
  const int tab = getAnalysisTabIndex();
  int32_t* legend = viewLegend(w, tab);
  if (legend == nullptr) return;
  *legend = legendBox->getSelectedId() - 1;
  // Each case must send the block that viewLegend points into for that tab, or the choice is lost
  // with the copy. The default covers the distortion view.
  switch (tab) {
    case AnalysisView::overview:
      delegate.setOverviewSettings(w.overview);
      break;
    case AnalysisView::detail:
      delegate.setDetailSettings(w.detail);
      break;
    case AnalysisView::decay:
      delegate.setWaterfallSettings(w.waterfall);
      break;
    case AnalysisView::timeDomain:
      delegate.setTimeDomainSettings(w.time_domain);
      break;
    case AnalysisView::clarity:
      delegate.setClaritySettings(w.clarity, false);
      break;
    default:
      delegate.setDistortionSettings(w.distortion);
      break;
  }
}

void CalibrateComponent::labelTextChanged(juce::Label* label) {
  if (label == maxIrValue.get()) maxIrLengthEdited();
}

// One length affects several blocks, so setMaxIrLength adjusts them together in the copy. The main
// block goes first because its setter may refuse: if 500 ms was set, 800 is typed and the
// controller still holds 500 afterwards, the other three blocks are not sent.
void CalibrateComponent::maxIrLengthEdited() {
  const auto copy = std::make_unique<ProjectState>(delegate.working());
  ProjectState& w = *copy;
  setMaxIrLength(w, static_cast<float>(maxIrValue->getValue()));
  delegate.setMainSettings(w.main);
  // A refused length holds the other stops too.
  if (delegate.working().main.ir_len_max_ms != w.main.ir_len_max_ms) return;
  delegate.setTimeDomainSettings(w.time_domain);
  delegate.setWaterfallSettings(w.waterfall);
  delegate.setClaritySettings(w.clarity, false);
}
