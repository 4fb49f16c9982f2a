/*
 * Shows the mixer's apply flags as a stack of toggles and writes clicks back to the controller. A
 * click changes one flag in a copy of the working record and hands the whole copy over;
 * refreshToggles goes the other way when the controller reports a mixer or cell change. The toggle
 * texts, the Toggle enum and the flag arrays in buttonClicked and refreshToggles share one order,
 * so a new flag has to go into them at the same place.
 */
#include "EQPaneComponentSmall.h"

namespace {

constexpr int toggleWidth = 144;
constexpr int toggleHeight = 24;
constexpr int twoOutputProgramType = 2000;
const char* const toggleTexts[] = {"Gain/Delay", "Equalizer", "BMGT & Crossovers", "Tone Control",
                                   "Kestrova"};

}  // namespace

EQPaneComponentSmall::EQPaneComponentSmall(CALDelegate& controller) : delegate(controller) {
  for (int i = 0; i < toggleCount; ++i) {
    auto& toggle = toggles[static_cast<size_t>(i)];
    toggle.setName(toggleTexts[i]);
    toggle.setButtonText(toggleTexts[i]);
    toggle.addListener(this);
    toggle.setBounds(0, i * toggleHeight, toggleWidth, toggleHeight);
    addAndMakeVisible(toggle);
  }
  if (twoOutputs()) getToggle(bassManagementToggle).setVisible(false);
  delegate.addListener(this);
  refreshToggles();
  setSize(toggleWidth, 96);
  delegate.registerComponent(this);
}

EQPaneComponentSmall::~EQPaneComponentSmall() {
  delegate.removeListener(this);
  // Another pane's pointer is left as it is.
  if (delegate.eqPaneComponentSmall == this) delegate.eqPaneComponentSmall = nullptr;
}

bool EQPaneComponentSmall::twoOutputs() const {
  return delegate.working().format.software_type == twoOutputProgramType;
}

void EQPaneComponentSmall::delegateChanged(int changeType) {
  if (changeType == CALDelegate::mixerChanged || changeType == CALDelegate::eqCellChanged) refreshToggles();
}

void EQPaneComponentSmall::paint(juce::Graphics& g) { g.fillAll(juce::Colour(0xff222222)); }

void EQPaneComponentSmall::resized() {
  if (!twoOutputs()) return;
  getToggle(bassManagementToggle).setVisible(false);
  // Tone control moves up from y 72 to y 48, the row the hidden bass management toggle leaves
  // free.
  getToggle(toneControlToggle).setBounds(0, 2 * toggleHeight, toggleWidth, toggleHeight);
}

void EQPaneComponentSmall::buttonClicked(juce::Button* button) {
  DspParams dsp = delegate.working().dsp;
  // The pointers lead into the local copy, so nothing reaches the controller until the copy is
  // passed on below.
  int32_t* fields[] = {&dsp.apply_trim, &dsp.apply_eq, &dsp.apply_bm, &dsp.apply_tc, &dsp.apply_kestrova};
  for (int i = 0; i < toggleCount; ++i) {
    if (button != &toggles[static_cast<size_t>(i)]) continue;
    *fields[i] = button->getToggleState() ? 1 : 0;
    if (i == upmixToggle)
      delegate.applyMixerSettings(dsp, false);
    else
      delegate.setMixerSettings(dsp, true);
  }
  delegate.notifyListeners(CALDelegate::analysisChanged);
}

void EQPaneComponentSmall::refreshToggles() {
  const DspParams& dsp = delegate.working().dsp;
  // Setting the toggles without notification keeps a refresh from coming back through
  // buttonClicked as an edit.
  const int32_t flags[] = {dsp.apply_trim, dsp.apply_eq, dsp.apply_bm, dsp.apply_tc, dsp.apply_kestrova};
  for (int i = 0; i < toggleCount; ++i)
    toggles[static_cast<size_t>(i)].setToggleState(flags[i] != 0, juce::dontSendNotification);
  setEnabled(!delegate.comparing());
}
