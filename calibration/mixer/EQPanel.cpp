/*
 * Edits the equaliser cell that the working copy's spk_select and eq_select point to.
 * currentSelection turns those two stored indices into a checked pair, and the refresh, slider and
 * menu code start from it rather than from the raw values. Refreshing runs from the record to the
 * controls without notification; edits run from the controls through the controller, which owns
 * the record. The cell menu is built from the current state, shown through the replaceable
 * showMenu, and its id is then decoded by number range in performCellMenuChoice.
 */
#include "EQPanel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CALProgramState.h"
#include "EqCellActions.h"
#include "eq_cells.h"
#include "ui/text.h"

namespace {

using namespace panels;

// These numbers tie the entries of equaliserControls to the lookups through controls.at, so the
// type asked for there must match the kind of control the row creates.
enum EqRow {
  eqGroupRow = 1,
  eqApplyRow,
  onGainLabelRow,
  onGainSliderRow,
  speakerLabelRow,
  speakerComboRow,
  disableRow,
  frequencyLabelRow,
  frequencySliderRow,
  gainLabelRow,
  gainSliderRow,
  qLabelRow,
  qSliderRow
};

// The sliders start at x 296 and stop 8 pixels short of the right edge: a panel 600 wide gives
// them a width of 296.
constexpr int sliderMargin = 304;
// What the disabled sliders show while no cell is selected; these values aren't written to a cell.
constexpr float noCellFrequencyHz = 2000.0f;
constexpr float noCellQ = 2.0f;
constexpr float newCellFrequencyKHz = 2.0f;
const char* const noCellTitle = "No equalizer selected";

// The three cell sliders have empty bounds here because their width depends on the panel's;
// resized places them.
std::vector<Control> equaliserControls() {
  return {
      group(eqGroupRow, {}, {}).named("current eq group"),
      toggle(eqApplyRow, "Equalizer", {0, 0, 83, 24}).named("apply eq toggle button"),
      label(onGainLabelRow, "On gain", {112, 4, 70, 16}).named("on gain label"),
      slider(onGainSliderRow, {184, 0, 200, 24}, -6, 6, 0.1, " dB").named("on gain slider"),
      label(speakerLabelRow, "Loudspeaker", {20, 32, 92, 24}).named("speaker label"),
      comboBox(speakerComboRow, {112, 32, 156, 24}).named("speaker combo box"),
      toggle(disableRow, "Disable", {4, 92, 76, 16}).named("disable eq toggle button"),
      label(frequencyLabelRow, "f", {272, 32, 24, 24}).named("eq frequency label"),
      slider(frequencySliderRow, {}, 20, 20000, 1, " Hz").named("freq slider"),
      label(gainLabelRow, "g", {272, 56, 24, 24}).named("eq gain label"),
      slider(gainSliderRow, {}, -20, 20, 0.1, " dB").named("gain slider"),
      label(qLabelRow, "q", {272, 80, 24, 24}).named("eq q factor label"),
      slider(qSliderRow, {}, 0.2, 20, 0.1).named("q factor slider"),
  };
}

// Second sections: one above each two-section type's code.
bool isSecondSection(int type) { return isFirstSectionEqType(type - 1); }

// Without a loudspeaker the count is 0, which also keeps -1 from being used as an index and turns
// off the menu's New and Paste entries.
int freeCellsOf(const DspParams& dsp, int speaker) {
  return speaker >= 0 ? freeEqCellCount(dsp, speaker) : 0;
}

}  // namespace

EQPanel::EQPanel(CALDelegate& controller_)
    : MixerPanel(controller_),
      controls(*this, equaliserControls(), controlStyle, {this, this, this, nullptr}) {
  controls.at<juce::GroupComponent>(eqGroupRow).setTextLabelPosition(juce::Justification::centredLeft);
  getApplyToggle().setColour(juce::TextButton::buttonColourId, juce::Colour(0xff808080));
  // Puts 2000 Hz at the middle of the track, so the low frequencies get as much travel as the
  // range from 2000 to 20000 Hz.
  getFrequencySlider().setSkewFactorFromMidPoint(2000.0);
  // A skew of 0.5 squares the position: halfway along, Q is about 0.2 + 19.8 * 0.25 = 5.15 instead
  // of 10.1, which leaves finer control over small values.
  getQSlider().setSkewFactor(0.5);
  // This sets how velocity dragging behaves, not whether it is on; the last argument lets the user
  // swap drag modes with a modifier key.
  for (juce::Slider* slider : {&getFrequencySlider(), &getGainSlider(), &getQSlider()})
    slider->setVelocityModeParameters(0.3, 1, 0.05, true);

  // A placeholder title, replaced by the first updateTitle.
  eqButton.setButtonText(ui::textFromBytes("Bell \xe2\x80\x93 FL, FR, SUB"));
  eqButton.setTooltip("Choose an equalizer");
  eqButton.addListener(this);
  addAndMakeVisible(eqButton);

  showMenu = [this](const juce::PopupMenu& menu) {
    // Showing a menu isn't a const operation, so the constant argument is copied first. The call
    // blocks until the menu closes.
    juce::PopupMenu shown(menu);
    return shown.showMenu(juce::PopupMenu::Options().withTargetComponent(&eqButton).withMousePosition());
  };
  setSize(600, 400);
}

EQPanel::~EQPanel() = default;

juce::ToggleButton& EQPanel::getApplyToggle() const { return controls.at<juce::ToggleButton>(eqApplyRow); }
juce::Slider& EQPanel::getOnGainSlider() const { return controls.at<juce::Slider>(onGainSliderRow); }
juce::ComboBox& EQPanel::getSpeakerCombo() const { return controls.at<juce::ComboBox>(speakerComboRow); }
juce::ToggleButton& EQPanel::getDisableToggle() const { return controls.at<juce::ToggleButton>(disableRow); }
juce::Slider& EQPanel::getFrequencySlider() const { return controls.at<juce::Slider>(frequencySliderRow); }
juce::Slider& EQPanel::getGainSlider() const { return controls.at<juce::Slider>(gainSliderRow); }
juce::Slider& EQPanel::getQSlider() const { return controls.at<juce::Slider>(qSliderRow); }
juce::Label& EQPanel::getFrequencyLabel() const { return controls.at<juce::Label>(frequencyLabelRow); }
juce::Label& EQPanel::getGainLabel() const { return controls.at<juce::Label>(gainLabelRow); }
juce::Label& EQPanel::getQLabel() const { return controls.at<juce::Label>(qLabelRow); }

// Gain and Q are independent of each other: type 5 has both, type 6 and type 34 have Q only, type
// 8 has gain only, and type 0, an empty cell, has neither.
bool EQPanel::typeHasGain(int type) {
  return (type >= 3 && type <= 5) || (type >= 8 && type <= 17) || type == 35 || type == 36;
}
bool EQPanel::typeHasQ(int type) { return type == 5 || type == 6 || (type >= 34 && type <= 36); }
// Differs from the gain list by types 6 and 7, which have no gain but can be disabled.
bool EQPanel::typeCanBeDisabled(int type) { return (type >= 3 && type <= 17) || type == 35 || type == 36; }

EQPanel::Selection EQPanel::currentSelection() const {
  // A project file may hold indices beyond the loudspeakers and cells in
  // use: those select nothing.
  const ProjectState& working = controller.working();
  Selection selection;
  const int speaker = working.main.spk_select;
  // Returns before the cell is looked at, so a valid cell implies a valid loudspeaker. Callers
  // rely on this when they test only the cell and then index eq_cells with both.
  if (speaker < 0 || speaker >= eqChannelsInUse(working)) return selection;
  selection.speaker = speaker;
  const int cell = working.main.eq_select;
  if (cell >= 0 && cell < eqCellsInUse(working.dsp)) selection.cell = cell;
  return selection;
}

// ==== Refresh

void EQPanel::refreshFromDelegate() {
  // The title comes first because it may reset eq_select to -1; enableByType then reads the
  // selection afresh and disables the cell's controls.
  updateTitle();
  enableByType();
}

void EQPanel::updateTitle() {
  const ProjectState& working = controller.working();
  getApplyToggle().setToggleState(working.dsp.apply_eq != 0, juce::dontSendNotification);

  const Selection current = currentSelection();
  // A cell within range can still have no title; it is then treated like no selection.
  const char* title = current.cell >= 0 ? CALDelegate::getEqTitle(current.speaker, current.cell) : nullptr;
  if (title != nullptr) {
    const EqCell& cell = working.dsp.eq_cells[current.speaker][current.cell];
    eqButton.setButtonText(ui::textFromBytes(title));
    getFrequencySlider().setValue(cell.freq, juce::dontSendNotification);
    getGainSlider().setValue(cell.gain, juce::dontSendNotification);
    getQSlider().setValue(cell.qfct, juce::dontSendNotification);
  } else {
    eqButton.setButtonText(noCellTitle);
    getFrequencySlider().setValue(noCellFrequencyHz, juce::dontSendNotification);
    getGainSlider().setValue(0.0, juce::dontSendNotification);
    getQSlider().setValue(noCellQ, juce::dontSendNotification);
    // So a refresh can write as well as read: the stale cell index is dropped from the working
    // copy, while the other main settings are carried over unchanged.
    MainSettings main = working.main;
    main.eq_select = -1;
    controller.setWorkingMainSettings(main);
  }

  juce::ComboBox& speakers = getSpeakerCombo();
  speakers.clear(juce::dontSendNotification);
  // Item ids are the loudspeaker index plus one, because 0 means no selection in a combo box. With
  // spk_include 5, bits 0 and 2, the list has ids 1 and 3. No loudspeaker, -1, becomes id 0 and
  // leaves the box blank.
  for (int i = 0; i < eqChannelsInUse(working); ++i)
    if ((working.main.spk_include >> i) & 1u)
      speakers.addItem(ui::textFromField(working.measurement.names_spk[i]), i + 1);
  speakers.setSelectedId(current.speaker + 1, juce::dontSendNotification);

  getDisableToggle().setToggleState(working.main.eq_edit != 0, juce::dontSendNotification);
  getOnGainSlider().setValue(working.dsp.apply_eq_gain, juce::dontSendNotification);
}

void EQPanel::enableByType() {
  const Selection current = currentSelection();
  // Type 0 stands in when there is no cell, so the table is never indexed with -1.
  const int type = current.cell >= 0 ? record().eq_cells[current.speaker][current.cell].type : 0;
  const bool frequency = current.cell >= 0 && typeHasFrequency(type);
  const bool gain = current.cell >= 0 && typeHasGain(type);
  const bool q = current.cell >= 0 && typeHasQ(type);
  getFrequencySlider().setEnabled(frequency);
  getFrequencyLabel().setEnabled(frequency);
  getGainSlider().setEnabled(gain);
  getGainLabel().setEnabled(gain);
  getQSlider().setEnabled(q);
  getQLabel().setEnabled(q);
  getDisableToggle().setEnabled(current.cell >= 0 && typeCanBeDisabled(type));
}

void EQPanel::resized() {
  const int w = getWidth();
  controls.at<juce::GroupComponent>(eqGroupRow).setBounds(0, 16, w, 96);
  eqButton.setBounds(16, 68, 252, 24);
  getFrequencySlider().setBounds(296, 32, w - sliderMargin, 24);
  getGainSlider().setBounds(296, 56, w - sliderMargin, 24);
  getQSlider().setBounds(296, 80, w - sliderMargin, 24);
}

// ==== Edits

void EQPanel::applySlider(juce::Slider* slider, bool notify) {
  // The on-gain belongs to the whole record, not to a cell, so it is handled before the selection
  // check and works with no cell selected.
  if (slider == &getOnGainSlider()) {
    DspParams dsp = record();
    dsp.apply_eq_gain = static_cast<float>(slider->getValue());
    applyRecord(dsp, true);
    return;
  }
  const Selection current = currentSelection();
  if (current.cell < 0) return;
  // Frequency and gain are set by one call, so the one that didn't move is taken from the record.
  const EqCell& cell = record().eq_cells[current.speaker][current.cell];
  if (slider == &getFrequencySlider())
    controller.setEqFreqGain(current.speaker, current.cell, notify,
                             static_cast<float>(std::round(slider->getValue())), cell.gain);
  else if (slider == &getGainSlider())
    controller.setEqFreqGain(current.speaker, current.cell, notify, cell.freq,
                             static_cast<float>(slider->getValue()));
  else if (slider == &getQSlider())
    controller.setEqQ(current.speaker, current.cell, notify, static_cast<float>(slider->getValue()));
}

// During a drag this runs for the steps with notify false; the release sends the final value once
// more with notify true.
void EQPanel::sliderValueChanged(juce::Slider* slider) { applySlider(slider, false); }
void EQPanel::sliderDragEnded(juce::Slider* slider) { applySlider(slider, true); }

void EQPanel::buttonClicked(juce::Button* button) {
  if (button == &getApplyToggle()) {
    DspParams dsp = record();
    dsp.apply_eq = button->getToggleState() ? 1 : 0;
    applyRecord(dsp, true);
  } else if (button == &getDisableToggle()) {
    // This switch lives in the main settings as eq_edit, not in the mixer record, and therefore
    // takes another route than the apply switch.
    MainSettings main = controller.working().main;
    main.eq_edit = button->getToggleState() ? 1 : 0;
    controller.setMainSettings(main);
  } else if (button == &eqButton) {
    // An empty showMenu counts as nothing chosen.
    const int id = showMenu ? showMenu(buildCellMenu()) : 0;
    performCellMenuChoice(id);
  }
}

void EQPanel::comboBoxChanged(juce::ComboBox* box) {
  if (box != &getSpeakerCombo()) return;
  MainSettings main = controller.working().main;
  // Undoes the plus one of the item ids; an empty selection, id 0, becomes -1. The settings passed
  // on keep eq_select, so the same cell number is then looked up at the new loudspeaker.
  main.spk_select = box->getSelectedId() - 1;
  controller.setMainSettings(main);
}

// ==== The cell menu

juce::PopupMenu EQPanel::buildSelectMenu(int speaker, int current) {
  const DspParams& dsp = record();
  std::vector<int> cells;
  // Empty cells and second sections are left out, so a two-section equaliser appears once, under
  // its first cell. With speaker -1 the loop doesn't run and the menu stays empty.
  for (int k = 0; speaker >= 0 && k < eqCellsInUse(dsp); ++k) {
    const int type = dsp.eq_cells[speaker][k].type;
    if (type != 0 && !isSecondSection(type)) cells.push_back(k);
  }
  // Sorts by frequency, with equal frequencies kept in cell order: cells 0, 1 and 2 at 500, 80 and
  // 500 Hz are listed as 1, 0, 2.
  std::stable_sort(cells.begin(), cells.end(), [&](int a, int b) {
    return dsp.eq_cells[speaker][a].freq < dsp.eq_cells[speaker][b].freq;
  });
  juce::PopupMenu select;
  for (int k : cells) {
    const char* line = controller.formatEqLine(speaker, k, true, true);
    // The id carries the cell's index, not its place in the sorted menu, so the choice can be
    // decoded without repeating the sort.
    select.addItem(selectFirstId + k, line != nullptr ? ui::textFromBytes(line) : juce::String(), true,
                   k == current);
  }
  return select;
}

juce::PopupMenu EQPanel::buildCellMenu() {
  const Selection current = currentSelection();
  const int speaker = current.speaker, cell = current.cell;
  const int freeCells = freeCellsOf(record(), speaker);
  juce::PopupMenu menu;

  const juce::PopupMenu select = buildSelectMenu(speaker, cell);
  if (select.getNumItems() > 0)
    menu.addSubMenu("Select", select);
  else
    menu.addItem(selectDisabledId, "Select", false);

  menu.addSubMenu("Link", eqhandle::buildLinkMenu(eqhandle::linkStateOf(controller, speaker, cell)),
                  cell >= 0);
  menu.addSeparator();

  // A new equaliser needs a free cell; the type menu is also told whether two are free, for the
  // types that take two sections.
  if (freeCells >= 1) {
    menu.addSubMenu("New", eqhandle::buildBasicTypeMenu());
    menu.addSubMenu("New (Expert)", eqhandle::buildTypeMenu(0, freeCells >= 2));
  } else {
    menu.addItem(newDisabledId, "New", false);
    menu.addItem(newExpertDisabledId, "New (expert)", false);
  }
  // The first argument offsets the ids: type 5 is id 5 under New (Expert) but 7005 here, which is
  // how the two choices are told apart later.
  menu.addSubMenu("Change EQ Type", eqhandle::buildTypeMenu(changeTypeFirstId, freeCells >= 2), cell >= 0);

  if (cell >= 0) menu.addItem(eqhandle::copyId, "Copy");
  const int clipboard = controller.copiedEqSections();
  // The copied sections must fit as a whole: with two on the clipboard and one free cell, Paste is
  // disabled.
  menu.addItem(pasteId, "Paste", speaker >= 0 && clipboard > 0 && freeCells >= clipboard);
  menu.addItem(eqhandle::deleteId, "Delete", cell >= 0);
  menu.addSeparator();
  menu.addItem(eqhandle::handleCancelId, "Cancel");
  return menu;
}

void EQPanel::performCellMenuChoice(int id) {
  // Read again rather than taken from the menu's construction, since the working copy may have
  // changed while the menu was open.
  const Selection current = currentSelection();
  if (id >= 1 && id < CAL_EQ_TYPE_COUNT) {
    controller.addEq(current.speaker, id, newCellFrequencyKHz);
  } else if (id == pasteId) {
    controller.pasteEq(current.speaker);
  } else if (id >= selectFirstId && id < selectFirstId + DSP_MAX_EQ_CELLS) {
    MainSettings main = controller.working().main;
    // Id 1003 selects cell 3.
    main.eq_select = id - selectFirstId;
    controller.setMainSettings(main);
  } else if (id >= eqhandle::copyToFirstId && id <= changeTypeFirstId + CAL_EQ_TYPE_COUNT) {
    // Link, unlink, type, copy and delete, as on the graph's handles.
    const auto action = eqhandle::decodeHandleChoice(id, eqChannelsInUse(controller.working()));
    eqhandle::performCellAction(controller, action, current.speaker, current.cell);
  }
  updateTitle();
}
