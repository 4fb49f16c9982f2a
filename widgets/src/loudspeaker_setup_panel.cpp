/*
 * Builds the setup dialog that suits the model: the short list for the VOQ04A, the full one
 * otherwise.
 */
#include "widgets/loudspeaker_setup_panel.h"

#include "voq_device.h"
#include "widgets/loudspeaker_setup_dialog_full.h"
#include "widgets/loudspeaker_setup_dialog_list.h"

LoudspeakerSetupPanel makeLoudspeakerSetupPanel(int modelCode, const voq_speaker_format& current,
                                                MultiselectComboBox::Variant variant) {
  LoudspeakerSetupPanel panel;
  if (modelCode == VOQ_MODEL_VOQ04A) {
    auto list = std::make_unique<VOQLoudspeakerSetupDialogList>(current);
    // Taken before the move, which leaves list null. dialog does not own the object; component
    // does, so dialog must not outlive it.
    panel.dialog = list.get();
    panel.component = std::move(list);
  } else {
    auto full = std::make_unique<VOQLoudspeakerSetupDialogFull>(modelCode, current, variant);
    panel.dialog = full.get();
    panel.component = std::move(full);
  }
  return panel;
}
