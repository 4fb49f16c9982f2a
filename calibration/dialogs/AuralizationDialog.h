#pragma once
// The content of "Edit Presets": ten rows of an on toggle and a name, from the
// list the mode selects (0 auralization presets, 1 channel-link sets, 2 mixer
// presets) in the controller's working copy. It writes nothing itself: the
// caller reads the rows after the modal run. Least form until the dialog is
// built: the rows loaded, no layout.

#include <juce_gui_basics/juce_gui_basics.h>

#include "CALDelegate.h"

class AuralizationDialog final : public juce::Component {
 public:
  static constexpr int rowSlots = 20;

  AuralizationDialog(CALDelegate& delegate, int mode);

  int getMode() const { return mode; }

  // Row i's on toggle and name editor, in row order.
  juce::ToggleButton* rowToggles[rowSlots] = {};
  juce::TextEditor* rowEditors[rowSlots] = {};

 private:
  const int mode;
  juce::OwnedArray<juce::ToggleButton> toggles;
  juce::OwnedArray<juce::TextEditor> editors;
};
