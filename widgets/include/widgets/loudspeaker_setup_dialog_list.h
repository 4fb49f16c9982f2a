#pragma once
// The loudspeaker-setup panel of the 4-output model VOQ04A: nine ready-made
// set-ups in one combo box ("2", "2.1", "2.2", "2 + 2", "3", "3.1", "4",
// "2 + 2H", "2 ROOMS").

#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/loudspeaker_setup_dialog.h"

class VOQLoudspeakerSetupDialogList final : public juce::Component, public VOQLoudspeakerSetupDialog {
 public:
  // Preselects the set-up that matches `current`.
  explicit VOQLoudspeakerSetupDialogList(const voq_speaker_format& current);
  ~VOQLoudspeakerSetupDialogList() override;

  int getSpeakerFormat(voq_speaker_format& format) override;

  juce::ComboBox& setupBox() { return setup_; }

 private:
  juce::Label label_;
  juce::ComboBox setup_;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VOQLoudspeakerSetupDialogList)
};
