/*
 * Lays out all the row slots first, each a toggle and a name editor, and then fills only as many
 * as the chosen preset list has. The owned arrays keep the widgets alive, while the public row
 * arrays point at the same widgets for the caller, which reads them once the window has closed.
 * Rows past the list stay built but hidden, and the height shrinks to the rows in use.
 */
#include "AuralizationDialog.h"

#include "named_lists.h"
#include "ui/text.h"

namespace {

constexpr int rowPitch = 32;

}  // namespace

AuralizationDialog::AuralizationDialog(CALDelegate& delegate, PresetList presets) : mode(presets) {
  for (int i = 0; i < rowSlots; ++i) {
    const int y = 24 + rowPitch * i;
    auto* toggle =
        toggles.add(std::make_unique<juce::ToggleButton>(i % 10 == 0 ? "Group 1" : "group active button"));
    toggle->setButtonText(TRANS("Name"));
    toggle->setBounds(48, y, 64, 24);
    toggle->addListener(this);
    addAndMakeVisible(toggle);

    auto* editor = editors.add(std::make_unique<juce::TextEditor>("group name text editor"));
    editor->setTooltip(TRANS("Group name"));
    editor->setMultiLine(false);
    editor->setReturnKeyStartsNewLine(false);
    editor->setReadOnly(false);
    editor->setScrollbarsShown(false);
    editor->setCaretVisible(true);
    editor->setPopupMenuEnabled(true);
    editor->setBounds(120, y, 200, 24);
    addAndMakeVisible(editor);

    rowToggles[i] = toggle;
    rowEditors[i] = editor;
  }
  setSize(350, 360);

  const ConstNamedList list = namedList(delegate.working(), mode);
  // A mode without a list yields a null pointer here: no row is read, all are hidden and the
  // height is 40.
  const int rows = list.on != nullptr ? PROJECT_PRESETS : 0;
  for (int i = 0; i < rows; ++i) {
    rowToggles[i]->setToggleState(list.on[i] != 0, juce::dontSendNotification);
    rowEditors[i]->setText(ui::textFromField(list.names[i]));
  }
  // Ten rows give 32 * 10 + 40 = 360 pixels.
  setSize(350, rowPitch * rows + 40);
  for (int i = rows; i < rowSlots; ++i) {
    rowToggles[i]->setVisible(false);
    rowEditors[i]->setVisible(false);
  }
}

AuralizationDialog::~AuralizationDialog() = default;

// Scans the hidden slots too; their toggles were left off, so they cannot match.
int AuralizationDialog::firstTickedRowWithoutName() const {
  for (int i = 0; i < rowSlots; ++i)
    if (rowToggles[i]->getToggleState() && rowEditors[i]->getText().trim().isEmpty()) return i;
  return -1;
}
