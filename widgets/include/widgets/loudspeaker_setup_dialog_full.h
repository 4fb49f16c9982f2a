#pragma once
// The loudspeaker-setup panel of the 8- and 16-output models: every format
// the model supports, the subwoofer and multi-room switches, and for FL, FR,
// FC, RL, RR and SUB a list of further outputs that carry a copy. After each
// change the panel normalises its choice and greys what cannot be chosen:
// outputs the format's own channels use, more than four copies without
// multi-room, and the lists of channels the format lacks.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>

#include "widgets/loudspeaker_setup_dialog.h"
#include "widgets/multiselect_combo_box.h"

class VOQLoudspeakerSetupDialogFull final : public juce::Component,
                                            public VOQLoudspeakerSetupDialog,
                                            private MultiselectComboBox::Listener,
                                            private juce::ComboBox::Listener,
                                            private juce::Button::Listener {
 public:
  enum Copy { copyFL, copyFR, copyFC, copyRL, copyRR, copySUB, copyCount };

  // Shows `initial` (the format the user starts from) for the model; the
  // copy lists draw in the program's variant.
  VOQLoudspeakerSetupDialogFull(int modelCode, const voq_speaker_format& initial,
                                MultiselectComboBox::Variant variant);
  ~VOQLoudspeakerSetupDialogFull() override;

  int getSpeakerFormat(voq_speaker_format& format) override;

  // Re-reads the controls after a change, shows the normalised choice and
  // greys what cannot be chosen with it.
  void refresh();

  juce::ComboBox& formatBox() { return format_; }
  juce::ComboBox& subwooferBox() { return subwoofer_; }
  juce::ToggleButton& multiRoomSwitch() { return multiRoom_; }
  MultiselectComboBox& copyList(Copy copy) { return *lists_[copy]; }
  juce::Label& copyLabel(Copy copy) { return *labels_[copy]; }

 private:
  void showSpeakerFormat(const voq_speaker_format& format);

  void selectionChanged(MultiselectComboBox*) override { refresh(); }
  void comboBoxChanged(juce::ComboBox*) override { refresh(); }
  void buttonClicked(juce::Button*) override { refresh(); }

  const int modelCode_;
  // Nothing shown yet, so the first showing writes every control.
  std::optional<voq_speaker_format> shownFormat_;
  juce::Label setupLabel_;
  juce::Label subwooferLabel_;
  juce::ComboBox format_;
  juce::ComboBox subwoofer_;
  juce::ToggleButton multiRoom_;
  std::array<std::unique_ptr<juce::Label>, copyCount> labels_;
  std::array<std::unique_ptr<MultiselectComboBox>, copyCount> lists_;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VOQLoudspeakerSetupDialogFull)
};
