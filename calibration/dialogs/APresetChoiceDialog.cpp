/*
 * Builds one row with two captioned lists and fills both with the same enabled auralization
 * presets, so the same preset can be chosen in each. The choice stays in the lists for the owner
 * to read.
 */
#include "APresetChoiceDialog.h"

#include "DialogControls.h"
#include "ui/text.h"

APresetChoiceDialog::APresetChoiceDialog(const NoiseSettings& noise) {
  using namespace dialogcontrols;
  addList(*this, source, {56, 8, 176, 24});
  addCaption(*this, sourceCaption, juce::Justification::centredLeft, {0, 8, 56, 24});
  addCaption(*this, destinationCaption, juce::Justification::centredLeft, {240, 8, 88, 24});
  addList(*this, destination, {328, 8, 176, 24});
  for (juce::ComboBox* list : {&source, &destination}) {
    // The ids start at 1 because a JUCE combo box reserves 0 for no selection.
    for (int p = 0; p < PROJECT_PRESETS; ++p)
      if (noise.auralization_on[p]) list->addItem(ui::textFromField(noise.auralization_name[p]), p + 1);
    // Nothing is selected while the first preset is disabled.
    list->setSelectedId(1, juce::dontSendNotification);
    list->addListener(this);
  }
  setSize(500, 60);
}

APresetChoiceDialog::~APresetChoiceDialog() = default;
