/*
 * Fills the three lists from the main settings as they are at construction and preselects an entry
 * in each. The choices travel as item ids, which the owner reads back from the lists; the dialog
 * itself copies nothing and ignores changes.
 */
#include "PresetChoiceDialog.h"

#include "DialogControls.h"
#include "preset_copy.h"
#include "ui/text.h"

namespace {

// The main configuration, then every enabled preset by name.
void addConfigurations(juce::ComboBox& list, const MainSettings& main) {
  list.addItem("Default DSP Config", PRESET_CHOICE_MAIN);
  // The id comes from the preset's index, not its row. With only presets 0 and 2 enabled, their
  // ids are the first preset id plus 0 and plus 2, so the index can be recovered by subtraction.
  for (int p = 0; p < PROJECT_PRESETS; ++p)
    if (main.preset_on[p])
      list.addItem(ui::textFromField(main.preset_name[p]), PRESET_CHOICE_FIRST_PRESET + p);
}

}  // namespace

PresetChoiceDialog::PresetChoiceDialog(const MainSettings& main) {
  using namespace dialogcontrols;
  addList(*this, source, {104, 8, 176, 24});
  addCaption(*this, sourceCaption, juce::Justification::centredLeft, {48, 8, 56, 24});
  addCaption(*this, destinationCaption, juce::Justification::centredLeft, {288, 8, 88, 24});
  addList(*this, destination, {376, 8, 176, 24});
  addList(*this, mode, {104, 40, 448, 24});

  addConfigurations(source, main);
  addConfigurations(destination, main);
  // Only the destination offers entries for several configurations, as a copy has a single source.
  destination.addItem("All Presets", PRESET_CHOICE_ALL_PRESETS);
  destination.addItem("Default DSP Config & All Presets", PRESET_CHOICE_MAIN_AND_ALL_PRESETS);
  mode.addItem("Copy all parameters", 1);
  mode.addItem("Copy only calibration (gain, delay, polarity, eqs)", 2);
  mode.addItem("Copy only calibration of currently selected channels", 3);
  mode.addSeparator();
  for (juce::ComboBox* list : {&source, &destination, &mode}) {
    list->setSelectedId(1, juce::dontSendNotification);
    list->addListener(this);
  }
  setSize(560, 80);
}

PresetChoiceDialog::~PresetChoiceDialog() = default;
