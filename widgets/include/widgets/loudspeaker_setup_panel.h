#pragma once
// The loudspeaker-setup panel a model shows: the ready-made set-ups of the
// 4-output model in one list, every format of the model for the others.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "widgets/loudspeaker_setup_dialog.h"
#include "widgets/multiselect_combo_box.h"

struct LoudspeakerSetupPanel {
  std::unique_ptr<juce::Component> component;
  VOQLoudspeakerSetupDialog* dialog = nullptr;  // the component, read when the user has chosen
};

// Starts from `current`; the copy lists draw in the program's variant.
LoudspeakerSetupPanel makeLoudspeakerSetupPanel(int modelCode, const voq_speaker_format& current,
                                                MultiselectComboBox::Variant variant);
