/*
 * Copies the four apply flags of the working mixer record into toggles and the microphone names
 * into a list. After that the widgets stand on their own: changing them does not write to the
 * project, and the change handlers are empty.
 */
#include "VerificationMeasurementDialog.h"

#include <algorithm>

#include "DialogControls.h"
#include "ui/text.h"

namespace {

void addToggle(juce::Component& dialog, juce::ToggleButton& toggle, const char* name, int32_t on, int y) {
  toggle.setName(name);
  toggle.setToggleState(on != 0, juce::dontSendNotification);
  dialog.addAndMakeVisible(toggle);
  toggle.setBounds(296, y, 224, 24);
}

}  // namespace

VerificationMeasurementDialog::VerificationMeasurementDialog(const ProjectState& working) {
  using namespace dialogcontrols;
  const DspParams& mixer = working.dsp;
  addToggle(*this, gainsDelays, "Apply Gain/Delay", mixer.apply_trim, 60);
  addToggle(*this, equalizer, "Apply EQs", mixer.apply_eq, 84);
  addToggle(*this, bassManagement, "Apply BMGT and Crossovers", mixer.apply_bm, 108);

  addList(*this, positions, {40, 60, 224, 24});
  // Keeps the loop inside the name array, and a negative count offers no positions.
  const int count = std::clamp<int>(working.measurement.nchan_mic, 0, PROJECT_MAX_MICS);
  // Ids start at 1 because the combo box reserves 0 for no selection, so position m is id m + 1.
  for (int m = 0; m < count; ++m)
    positions.addItem(ui::textFromField(working.measurement.names_mic[m]), m + 1);
  // Without any positions no item has this id, and the list shows its "(no choices)" text.
  positions.setSelectedId(1, juce::dontSendNotification);

  addToggle(*this, toneControl, "apply tone control", mixer.apply_tc, 132);
  addCaption(*this, positionCaption, juce::Justification::centredLeft, {40, 32, 144, 24});
  addCaption(*this, processingCaption, juce::Justification::centredLeft, {296, 32, 224, 24});

  for (juce::ToggleButton* toggle : {&gainsDelays, &equalizer, &bassManagement, &toneControl})
    toggle->addListener(this);
  positions.addListener(this);
  setSize(520, 156);
}

VerificationMeasurementDialog::~VerificationMeasurementDialog() = default;
