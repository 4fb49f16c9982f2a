#pragma once
// The content of "Edit Presets": ten rows of an on toggle and a name, from one
// of the preset lists in the controller's working copy. It writes nothing
// itself: the caller reads the rows after the modal run. A value outside
// PresetList shows no rows.

#include <juce_gui_basics/juce_gui_basics.h>

#include "CALDelegate.h"

class AuralizationDialog final : public juce::Component, public juce::Button::Listener {
 public:
  static constexpr int rowSlots = 20;

  AuralizationDialog(CALDelegate& delegate, PresetList presets);
  ~AuralizationDialog() override;

  PresetList getMode() const { return mode; }

  // The first row, from 0, whose toggle is on while its name shows nothing
  // (empty or blanks only), which a list of the entries could not show;
  // -1 when there is none.
  int firstTickedRowWithoutName() const;

  // The toggles' states are read when the window closes.
  void buttonClicked(juce::Button*) override {}

  // Row i's on toggle and name editor, in row order.
  juce::ToggleButton* rowToggles[rowSlots] = {};
  juce::TextEditor* rowEditors[rowSlots] = {};

 private:
  const PresetList mode;
  juce::OwnedArray<juce::ToggleButton> toggles;
  juce::OwnedArray<juce::TextEditor> editors;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AuralizationDialog)
};
