#pragma once
// The content of "Edit Loudspeaker Groups" (kind 0). Least form until the
// dialog is built.

#include <juce_gui_basics/juce_gui_basics.h>

#include "CALDelegate.h"

class EditGroupsDialog final : public juce::Component {
 public:
  EditGroupsDialog(CALDelegate& delegate, int kind);

  int getKind() const { return kind; }

 private:
  const int kind;
};
