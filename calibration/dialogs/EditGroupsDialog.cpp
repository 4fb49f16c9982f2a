/*
 * Shows one page of fourteen groups at a time and moves it between the widgets and the
 * controller's working copy. Loading copies the main settings, points at the three group arrays of
 * the chosen kind and fills the rows; storing goes the other way and hands the whole block back to
 * the controller. Clicks, member changes and page switches lead to a store, but typing a name
 * alone does not. A snapshot taken at construction serves Cancel.
 */
#include "EditGroupsDialog.h"

#include <cstring>

#include "EditingWindow.h"
#include "ui/services.h"
#include "ui/text.h"

namespace {

constexpr int pageCount = 2;

int rowY(int row) { return 32 + 32 * row; }

}  // namespace

// Any kind other than 0 is treated as 1, so the later tests need only compare with 0.
EditGroupsDialog::EditGroupsDialog(CALDelegate& controller, int groupKind)
    : delegate(controller), kind(groupKind == 0 ? 0 : 1) {
  for (int i = 0; i < rows; ++i) {
    const int y = rowY(i);
    auto& toggle = toggles[static_cast<size_t>(i)];
    toggle = std::make_unique<juce::ToggleButton>("Name");
    toggle->setName(i == 0 ? "Group 1" : "group active button");
    toggle->setBounds(48, y, 64, 24);
    addAndMakeVisible(*toggle);
    toggle->addListener(this);

    auto& editor = editors[static_cast<size_t>(i)];
    editor = std::make_unique<juce::TextEditor>("group name text editor");
    editing::setUpNameEditor(*editor, "Group name");
    editor->setBounds(120, y, 120, 24);
    addAndMakeVisible(*editor);

    auto& label = labels[static_cast<size_t>(i)];
    label = std::make_unique<juce::Label>("selection label", "Selection\n");
    editing::setUpRowLabel(*label);
    label->setBounds(248, y, 72, 24);
    addAndMakeVisible(*label);

    auto& list = memberLists[static_cast<size_t>(i)];
    list = std::make_unique<MultiselectComboBox>();
    list->setName("select combo box");
    list->setExplicitFocusOrder(1);
    list->setBounds(320, y, 316, 24);
    addAndMakeVisible(*list);
  }

  pageList.setEditableText(false);
  pageList.setJustificationType(juce::Justification::centredLeft);
  pageList.setTextWhenNothingSelected({});
  pageList.setTextWhenNoChoicesAvailable("(no choices)");
  pageList.addItem(ui::textFromBytes("Show 1 \xe2\x80\x93 14"), 1);
  pageList.addItem(ui::textFromBytes("Show 15 \xe2\x80\x93 28"), 2);
  pageList.addListener(this);
  pageList.setBounds(48, 0, 160, 24);
  addAndMakeVisible(pageList);
  setSize(650, 500);

  for (auto& list : memberLists) {
    list->addListener(this);
    list->allowEmptySelection = false;
  }
  // The change message arrives later from the message loop. By then loadPage has set shownPage to
  // 0, so comboBoxChanged sees no page switch, stores nothing and just fills the rows again.
  pageList.setSelectedId(1, juce::sendNotificationAsync);
  loadPage();
  takeSnapshot();
}

// The body runs before the members are destroyed, so no list still refers to this listener while
// it is being torn down.
EditGroupsDialog::~EditGroupsDialog() {
  for (auto& list : memberLists) list->removeListener(this);
}

// The content is built once, outside the loop, so its snapshot dates from the first opening.
// Cancel after a refused OK therefore still undoes everything done since then.
int EditGroupsDialog::runWindow(CALDelegate& delegate, int kind) {
  EditGroupsDialog content(delegate, kind);
  const juce::String title = kind == 0 ? "Edit Loudspeaker Groups" : "Edit Mic Positions Groups";
  // An active group without a name would be missing from the selections'
  // lists, and their next edit would drop it from every selection: the
  // window comes back with the rows as they were edited, on that group's page.
  for (;;) {
    const int result = editing::runWindow(title, content);
    if (result != editing::okResult) {
      content.restoreSnapshot();
      return result;
    }
    // Must precede the name check, which reads the working copy: the name editors have no
    // listener, so a name typed last is not there yet.
    content.storePage();
    const int unnamed = content.firstActiveGroupWithoutName();
    if (unnamed < 0) return result;
    // Group index 16 gives 16 / 14 = page 1, the second page; the message counts from 1 and calls
    // it group 17.
    content.showPage(unnamed / rows);
    ui::showMessage(
        ui::Icon::info, "ERROR!",
        "Group " + juce::String(unnamed + 1) + " is ticked but has no name. Give it a name or untick it.");
  }
}

// Looks through the groups of both pages, not just the rows on show. The settings are copied
// because groups() hands out writable pointers.
int EditGroupsDialog::firstActiveGroupWithoutName() const {
  MainSettings main = delegate.working().main;
  const Groups g = groups(main);
  for (int group = 0; group < PROJECT_GROUPS; ++group)
    if (g.on[group] != 0 && ui::textFromField(g.names[group]).trim().isEmpty()) return group;
  return -1;
}

// The page list changes silently because loadPage is called directly; a notification would also
// run comboBoxChanged.
void EditGroupsDialog::showPage(int page) {
  pageList.setSelectedId(page + 1, juce::dontSendNotification);
  loadPage();
}

// The returned pointers lead into the caller's block, so that block must outlive them, and writes
// stay local until it is passed to setMainSettings.
EditGroupsDialog::Groups EditGroupsDialog::groups(MainSettings& main) const {
  if (kind == 0) return {main.spk_group_on, main.spk_group_name, main.spk_group};
  return {main.mic_group_on, main.mic_group_name, main.mic_group};
}

// The channel count is held between 0 and the size of the name array, so loops over the candidates
// cannot run past its end.
int EditGroupsDialog::candidateCount() const {
  const MeasurementSettings& m = delegate.working().measurement;
  return juce::jlimit(0,
                      kind == 0 ? static_cast<int>(PROJECT_MAX_SPEAKERS) : static_cast<int>(PROJECT_MAX_MICS),
                      static_cast<int>(kind == 0 ? m.nchan_spk : m.nchan_mic));
}

// Returns a pointer to fixed-size name slots inside the working state, not a copy; index 0 is the
// first channel.
const char (*EditGroupsDialog::candidateNames() const)[PROJECT_NAME_SIZE] {
  const MeasurementSettings& m = delegate.working().measurement;
  return kind == 0 ? m.names_spk : m.names_mic;
}

// With nothing selected the list reports index -1, which becomes page 0.
int EditGroupsDialog::selectedPage() const {
  return juce::jlimit(0, pageCount - 1, pageList.getSelectedItemIndex());
}

void EditGroupsDialog::loadPage() {
  shownPage = selectedPage();
  MainSettings main = delegate.working().main;
  const Groups g = groups(main);
  const int count = candidateCount();
  const auto* names = candidateNames();
  for (int i = 0; i < rows; ++i) {
    // Row 3 of page 1 is group 14 * 1 + 3 = 17.
    const int group = rows * shownPage + i;
    const auto row = static_cast<size_t>(i);
    // Silent on purpose: a click message would reach storePage while the rows are only partly
    // filled.
    toggles[row]->setToggleState(g.on[group] != 0, juce::dontSendNotification);
    editors[row]->setText(ui::textFromField(g.names[group]));
    MultiselectComboBox& list = *memberLists[row];
    list.allowEmptySelection = false;
    list.clear();
    for (int k = 1; k <= count; ++k) {
      list.addItem(ui::textFromField(names[k - 1]), k);
      // Item ids start at 1 and mask bits at 0: a mask of 5 (binary 101) ticks items 1 and 3.
      list.setItemTicked(k, ((g.masks[group] >> (k - 1)) & 1u) != 0);
    }
    list.updateText();
    list.repaint();
  }
}

// Writes to shownPage rather than the page list's choice, since on a page switch the list already
// names the new page while the rows still hold the old one.
void EditGroupsDialog::storePage() {
  MainSettings main = delegate.working().main;
  const Groups g = groups(main);
  const int count = candidateCount();
  for (int i = 0; i < rows; ++i) {
    const int group = rows * shownPage + i;
    const auto row = static_cast<size_t>(i);
    g.on[group] = toggles[row]->getToggleState() ? 1 : 0;
    editing::storeName(g.names[group], editors[row]->getText());
    // Built afresh from the listed members, so bits at or above the candidate count come out as
    // zero. The one is 64 bits wide because members above 32 would overflow an int shift.
    uint64_t mask = 0;
    for (int k = 1; k <= count; ++k)
      if (memberLists[row]->isItemTicked(k)) mask |= uint64_t{1} << (k - 1);
    g.masks[group] = mask;
  }
  delegate.setMainSettings(main);
}

void EditGroupsDialog::takeSnapshot() {
  MainSettings main = delegate.working().main;
  const Groups g = groups(main);
  std::memcpy(opening.on, g.on, sizeof opening.on);
  std::memcpy(opening.names, g.names, sizeof opening.names);
  std::memcpy(opening.masks, g.masks, sizeof opening.masks);
}

// Starts from the live block, not the working copy, and replaces just the three arrays of this
// kind; every other main setting is the live one.
void EditGroupsDialog::restoreSnapshot() {
  MainSettings main = delegate.liveState().main;
  const Groups g = groups(main);
  std::memcpy(g.on, opening.on, sizeof opening.on);
  std::memcpy(g.names, opening.names, sizeof opening.names);
  std::memcpy(g.masks, opening.masks, sizeof opening.masks);
  delegate.setMainSettings(main);
}

void EditGroupsDialog::selectionChanged(MultiselectComboBox*) { storePage(); }

void EditGroupsDialog::buttonClicked(juce::Button*) { storePage(); }

// The order matters: storing needs the old shownPage, and loadPage then moves it to the new page.
void EditGroupsDialog::comboBoxChanged(juce::ComboBox* box) {
  if (box != &pageList) return;
  // A typed name of the page shown so far is kept.
  if (selectedPage() != shownPage) storePage();
  loadPage();
}
