#pragma once
// Edits the 14 speaker-microphone selections of the project in the working
// copy only: per row an active toggle, a name, the loudspeaker groups, one
// microphone-position group, the mean toggle and the reference position.
// The caller stores the rows once more when OK is chosen, so a name typed
// last is kept; Cancel is the caller's copy of the live block.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

#include "CALDelegate.h"
#include "widgets/multiselect_combo_box.h"

class EditGroupsDialog2 final : public juce::Component,
                                public MultiselectComboBox::Listener,
                                public juce::Button::Listener,
                                public juce::ComboBox::Listener {
 public:
  static constexpr int rows = PROJECT_SELECTIONS;

  explicit EditGroupsDialog2(CALDelegate& delegate);
  ~EditGroupsDialog2() override;

  // Fills the rows from the working copy; a reference outside its row's
  // microphone-position group becomes -1 there.
  void loadRows();
  // Writes the rows into the working copy; applies nothing.
  void storeRows();

  void selectionChanged(MultiselectComboBox* box) override;
  void buttonClicked(juce::Button* button) override;
  void comboBoxChanged(juce::ComboBox* box) override;

  std::array<juce::ToggleButton*, rows> activeToggles{};
  std::array<juce::ToggleButton*, rows> meanToggles{};
  std::array<juce::TextEditor*, rows> nameEditors{};
  std::array<MultiselectComboBox*, rows> speakerGroupLists{};
  std::array<juce::ComboBox*, rows> micGroupLists{};
  std::array<juce::ComboBox*, rows> referenceLists{};

 private:
  template <typename Widget, typename... Args>
  Widget* add(int row, int x, int width, Args&&... args);

  CALDelegate& delegate;
  std::vector<std::unique_ptr<juce::Component>> widgets;
};
