#pragma once
// Edits the 28 loudspeaker groups (kind 0) or microphone-position groups
// (kind 1) of the project, 14 at a time: per row an active toggle, a name
// and the members. A toggle click or a member change stores the shown page
// into the working copy and applies it; so does a page switch and OK, so a
// typed name is kept. Cancel brings back the groups as they were when the
// window opened and applies them.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

#include "CALDelegate.h"
#include "widgets/multiselect_combo_box.h"

class EditGroupsDialog final : public juce::Component,
                               public MultiselectComboBox::Listener,
                               public juce::Button::Listener,
                               public juce::ComboBox::Listener {
 public:
  static constexpr int rows = 14;

  EditGroupsDialog(CALDelegate& delegate, int kind);
  ~EditGroupsDialog() override;

  // The window of the kind ("Edit Loudspeaker Groups", "Edit Mic Positions
  // Groups") run modally; returns its result (1 OK, 0 Cancel). OK with an
  // active group whose name is blank is refused and the window comes back.
  static int runWindow(CALDelegate& delegate, int kind);

  int getKind() const { return kind; }
  // Fills the rows from the groups of the page chosen in the page list.
  void loadPage();
  // Writes the rows into the groups of the shown page and applies them.
  void storePage();

  void selectionChanged(MultiselectComboBox* box) override;
  void buttonClicked(juce::Button* button) override;
  void comboBoxChanged(juce::ComboBox* box) override;

  std::array<std::unique_ptr<juce::ToggleButton>, rows> toggles;
  std::array<std::unique_ptr<juce::TextEditor>, rows> editors;
  std::array<std::unique_ptr<juce::Label>, rows> labels;
  std::array<std::unique_ptr<MultiselectComboBox>, rows> memberLists;
  juce::ComboBox pageList{"combo box"};

 private:
  struct Groups {
    int32_t* on;
    char (*names)[PROJECT_NAME_SIZE];
    uint64_t* masks;
  };
  struct Snapshot {
    int32_t on[PROJECT_GROUPS];
    char names[PROJECT_GROUPS][PROJECT_NAME_SIZE];
    uint64_t masks[PROJECT_GROUPS];
  };

  Groups groups(MainSettings& main) const;
  // The first active group of the working copy with a blank name, or -1.
  int firstActiveGroupWithoutName() const;
  // Shows the rows of page 0 or 1.
  void showPage(int page);
  int candidateCount() const;
  const char (*candidateNames() const)[PROJECT_NAME_SIZE];
  int selectedPage() const;
  void takeSnapshot();
  // The groups as they were at the start, applied.
  void restoreSnapshot();

  CALDelegate& delegate;
  const int kind;
  int shownPage = 0;
  Snapshot opening{};
};
