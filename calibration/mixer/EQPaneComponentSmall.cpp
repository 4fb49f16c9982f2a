#include "EQPaneComponentSmall.h"

namespace {

constexpr int toggleWidth = 144;
constexpr int toggleHeight = 24;
constexpr int twoOutputSoftwareType = 2000;
const char* const toggleTexts[] = {"Gain/Delay", "Equalizer", "BMGT & Crossovers", "Tone Control",
                                   "Kestrova"};

}  // namespace

EQPaneComponentSmall::EQPaneComponentSmall(CALDelegate& controller) : delegate(controller) {
  for (int i = 0; i < toggleCount; ++i) {
    auto& toggle = toggles[static_cast<size_t>(i)];
    toggle.setButtonText(toggleTexts[i]);
    toggle.addListener(this);
    toggle.setBounds(0, i * toggleHeight, toggleWidth, toggleHeight);
    addAndMakeVisible(toggle);
  }
  if (delegate.workingState.format.software_type == twoOutputSoftwareType)
    getToggle(bassManagementToggle).setVisible(false);
  delegate.addListener(this);
  refreshToggles();
  setSize(toggleWidth, 96);
  delegate.registerComponent(this);
}

EQPaneComponentSmall::~EQPaneComponentSmall() {
  delegate.removeListener(this);
  if (delegate.eqPaneComponentSmall == this) delegate.eqPaneComponentSmall = nullptr;
}

void EQPaneComponentSmall::delegateChanged(int) {}

void EQPaneComponentSmall::refreshToggles() {
  const DspParams& dsp = delegate.workingState.dsp;
  const int32_t flags[] = {dsp.apply_trim, dsp.apply_eq, dsp.apply_bm, dsp.apply_tc, dsp.apply_kestrova};
  for (int i = 0; i < toggleCount; ++i)
    toggles[static_cast<size_t>(i)].setToggleState(flags[i] != 0, juce::dontSendNotification);
  setEnabled(!delegate.comparisonActive);
}
