#pragma once
// The content of "Edit Spk-Mic Selections". Least form until the dialog is
// built.

#include <juce_gui_basics/juce_gui_basics.h>

#include "CALDelegate.h"

class EditGroupsDialog2 final : public juce::Component {
 public:
  explicit EditGroupsDialog2(CALDelegate& delegate);
};
