#pragma once
// The content of "Edit Presets": ten rows of an on toggle and a name, from the
// list the mode selects (0 auralization presets, 1 channel-link sets, 2 mixer
// presets) in the controller's working copy. It writes nothing itself: the
// caller reads the rows after the modal run. Another mode shows no rows.

#include <juce_gui_basics/juce_gui_basics.h>

#include "CALDelegate.h"

class AuralizationDialog final : public juce::Component, public juce::Button::Listener {
 public:
  static constexpr int rowSlots = 20;

  AuralizationDialog(CALDelegate& delegate, int mode);
  ~AuralizationDialog() override;

  int getMode() const { return mode; }

  // The toggles' states are read when the window closes.
  void buttonClicked(juce::Button*) override {}

  // Row i's on toggle and name editor, in row order.
  juce::ToggleButton* rowToggles[rowSlots] = {};
  juce::TextEditor* rowEditors[rowSlots] = {};

 private:
  const int mode;
  juce::OwnedArray<juce::ToggleButton> toggles;
  juce::OwnedArray<juce::TextEditor> editors;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AuralizationDialog)
};
