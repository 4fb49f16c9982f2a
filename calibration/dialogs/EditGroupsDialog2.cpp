/*
 * Keeps fourteen rows of selection widgets in step with the working copy. Loading builds each
 * row's choices from the groups that are active and from the members of its microphone group, and
 * storing turns the chosen item ids back into bit masks and indices. Each toggle click or list
 * change stores all rows; a change in a plain combo box also reloads them, because the reference
 * choices depend on the microphone group. Loading can change the data as well, since it resets
 * references that are no longer offered.
 */
#include "EditGroupsDialog2.h"

#include "EditingWindow.h"
#include "ui/text.h"

namespace {

constexpr int noneItem = 1;  // reference list: "None"; position m is m + 2

int selectionRowY(int row) { return 24 + 32 * row; }

void setUpChoiceList(juce::ComboBox& box) {
  box.setEditableText(false);
  box.setJustificationType(juce::Justification::centredLeft);
  box.setTextWhenNothingSelected({});
  box.setTextWhenNoChoicesAvailable("(no choices)");
}

// The range test comes first because shifting a 64-bit value by a negative amount or by 64 or more
// is undefined; such a bit counts as not set.
bool hasBit(uint64_t mask, int bit) { return bit >= 0 && bit < 64 && ((mask >> bit) & 1u) != 0; }

}  // namespace

// Ownership goes to the widgets vector, and the raw pointer returned stays valid as long as the
// dialog, since entries are not removed. Labels are held by that vector alone. Moving the
// unique_ptr does not move the widget, so taking the pointer beforehand is fine.
template <typename Widget, typename... Args>
Widget* EditGroupsDialog2::add(int row, int x, int width, Args&&... args) {
  auto widget = std::make_unique<Widget>(std::forward<Args>(args)...);
  Widget* raw = widget.get();
  raw->setBounds(x, selectionRowY(row), width, 24);
  addAndMakeVisible(*raw);
  widgets.push_back(std::move(widget));
  return raw;
}

EditGroupsDialog2::EditGroupsDialog2(CALDelegate& controller) : delegate(controller) {
  for (int i = 0; i < rows; ++i) {
    const auto row = static_cast<size_t>(i);
    activeToggles[row] = add<juce::ToggleButton>(i, 0, 64, "Name");
    activeToggles[row]->setName("toggle button");
    activeToggles[row]->addListener(this);
    auto* editor = nameEditors[row] = add<juce::TextEditor>(i, 72, 120, "text editor");
    editing::setUpNameEditor(*editor, "Spk-Mic Selection Name");
    editing::setUpRowLabel(*add<juce::Label>(i, 197, 35, "label", "Spk\n"));
    editing::setUpRowLabel(*add<juce::Label>(i, 437, 35, "label", "Mic"));
  }
  for (int i = 0; i < rows; ++i) {
    editing::setUpRowLabel(*add<juce::Label>(i, 746, 35, "label", "Ref"));
    auto* reference = referenceLists[static_cast<size_t>(i)] = add<juce::ComboBox>(i, 784, 100, "combo box");
    setUpChoiceList(*reference);
    reference->addListener(this);
  }
  for (int i = 0; i < rows; ++i) {
    auto* mean = meanToggles[static_cast<size_t>(i)] = add<juce::ToggleButton>(i, 680, 62, "Mean");
    mean->setName("toggle button");
    mean->addListener(this);
  }
  for (int i = 0; i < rows; ++i) {
    auto* micGroup = micGroupLists[static_cast<size_t>(i)] = add<juce::ComboBox>(i, 472, 200, "combo box");
    setUpChoiceList(*micGroup);
    micGroup->addListener(this);
  }
  for (int i = 0; i < rows; ++i) {
    auto* speakers = speakerGroupLists[static_cast<size_t>(i)] = add<MultiselectComboBox>(i, 232, 200);
    speakers->setName("loudspeaker select combo box");
    speakers->setExplicitFocusOrder(1);
  }
  setSize(900, 500);
  for (auto* speakers : speakerGroupLists) {
    speakers->addListener(this);
    speakers->allowEmptySelection = false;
  }
  // Comes last because it dereferences the widget of every column in every row.
  loadRows();
}

// The widgets vector is destroyed after this body, so the lists are still alive here and can drop
// their listener.
EditGroupsDialog2::~EditGroupsDialog2() {
  for (auto* speakers : speakerGroupLists) speakers->removeListener(this);
}

// Works on a copy of the main settings, which is written back at the end with the corrected
// references. The plain boxes and toggles are filled without notifications; otherwise the handlers
// would store half-filled rows and call this method again.
void EditGroupsDialog2::loadRows() {
  MainSettings main = delegate.working().main;
  const MeasurementSettings& m = delegate.working().measurement;
  // Limits the position loop to the name array, whatever channel count the settings hold.
  const int mics = juce::jlimit(0, static_cast<int>(PROJECT_MAX_MICS), static_cast<int>(m.nchan_mic));
  for (int i = 0; i < rows; ++i) {
    const auto row = static_cast<size_t>(i);
    activeToggles[row]->setToggleState(main.gui_preset_on[i] != 0, juce::dontSendNotification);
    meanToggles[row]->setToggleState(main.gui_preset_mean[i] != 0, juce::dontSendNotification);
    nameEditors[row]->setText(ui::textFromField(main.gui_preset_name[i]));

    MultiselectComboBox& speakers = *speakerGroupLists[row];
    speakers.clear();
    for (int g = 0; g < PROJECT_GROUPS; ++g) {
      // A group that is off gets no item, even when the selection's mask still has its bit. The id
      // is taken from the group index, not the place in the list, so gaps do not shift it: group 4
      // is item 5 even if group 3 is off.
      if (main.spk_group_on[g] == 0) continue;
      speakers.addItem(ui::textFromField(main.spk_group_name[g]), g + 1);
      if (hasBit(main.gui_preset_spk_groups[i], g)) speakers.setItemTicked(g + 1, true);
    }
    speakers.updateText();
    speakers.repaint();

    juce::ComboBox& micGroup = *micGroupLists[row];
    micGroup.clear(juce::dontSendNotification);
    for (int g = 0; g < PROJECT_GROUPS; ++g)
      if (main.mic_group_on[g] != 0) micGroup.addItem(ui::textFromField(main.mic_group_name[g]), g + 1);
    // A stored -1 gives id 0, which the combo box takes as nothing selected; group 4 selects id 5.
    micGroup.setSelectedId(main.gui_preset_mic_group[i] + 1, juce::dontSendNotification);

    // Without a microphone-position group only "None" is offered.
    juce::ComboBox& reference = *referenceLists[row];
    reference.clear(juce::dontSendNotification);
    reference.addItem("None", noneItem);
    // An index outside the group array yields an empty member mask instead of a read past the
    // array.
    const int group = main.gui_preset_mic_group[i];
    const uint64_t members = group >= 0 && group < PROJECT_GROUPS ? main.mic_group[group] : 0;
    bool referenceListed = false;
    for (int mic = 0; mic < mics; ++mic) {
      if (!hasBit(members, mic)) continue;
      reference.addItem(ui::textFromField(m.names_mic[mic]), mic + 2);
      referenceListed = referenceListed || mic == main.gui_preset_ref[i];
    }
    // With member mask 6, positions 1 and 2 are offered. A stored reference of 3 is then not
    // listed and becomes -1, and -1 + 2 selects id 1, "None".
    if (!referenceListed) main.gui_preset_ref[i] = -1;
    reference.setSelectedId(main.gui_preset_ref[i] + 2, juce::dontSendNotification);
  }
  delegate.setWorkingMainSettings(main);  // the references no longer listed
}

// Reverses the id offsets of loadRows and takes in the typed names, whichever widget caused the
// call.
void EditGroupsDialog2::storeRows() {
  MainSettings main = delegate.working().main;
  for (int i = 0; i < rows; ++i) {
    const auto row = static_cast<size_t>(i);
    main.gui_preset_on[i] = activeToggles[row]->getToggleState() ? 1 : 0;
    main.gui_preset_mean[i] = meanToggles[row]->getToggleState() ? 1 : 0;
    editing::storeName(main.gui_preset_name[i], nameEditors[row]->getText());
    // Item g + 1 supplies bit g, so ticked items 1 and 4 give the mask 9.
    uint64_t groups = 0;
    for (int g = 0; g < PROJECT_GROUPS; ++g)
      if (speakerGroupLists[row]->isItemTicked(g + 1)) groups |= uint64_t{1} << g;
    main.gui_preset_spk_groups[i] = groups;
    // No selection reads as id 0 and is stored as -1, meaning no microphone group.
    main.gui_preset_mic_group[i] = micGroupLists[row]->getSelectedId() - 1;
    // "None" has id 1 and is stored as -1; id 5 is stored as position 3.
    main.gui_preset_ref[i] = referenceLists[row]->getSelectedId() - 2;
  }
  delegate.setWorkingMainSettings(main);
}

void EditGroupsDialog2::selectionChanged(MultiselectComboBox*) { storeRows(); }

void EditGroupsDialog2::buttonClicked(juce::Button*) { storeRows(); }

// Storing first lets loadRows see the newly chosen microphone group and keeps names typed
// meanwhile. The reload then offers that group's members as references, and it does not come back
// here because it changes the boxes silently.
void EditGroupsDialog2::comboBoxChanged(juce::ComboBox*) {
  storeRows();
  loadRows();
}
