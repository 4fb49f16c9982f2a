/*
 * Works a file chooser window from a test: reads the folder and the names it lists, types a name,
 * picks a row or clicks a button. The constructor finds the file browser in the window once, and
 * the methods look up the other parts at each call. The window must therefore outlive the object.
 * An action whose field, row or button is not there returns false.
 */
#include "testsupport/chooser_window.h"

#include "testsupport/gui.h"

namespace testsupport {
namespace {

// Depth first: a child is tested before its own children, and the parent itself is not tested. T
// need not derive from Component, as the cast goes by the child's real class.
template <typename T>
T* findIn(juce::Component& parent) {
  for (auto* child : parent.getChildren()) {
    if (auto* found = dynamic_cast<T*>(child)) return found;
    if (auto* found = findIn<T>(*child)) return found;
  }
  return nullptr;
}

juce::TextButton* buttonIn(juce::Component& parent, const juce::String& text) {
  for (auto* child : parent.getChildren()) {
    if (auto* button = dynamic_cast<juce::TextButton*>(child); button && button->getButtonText() == text)
      return button;
    if (auto* found = buttonIn(*child, text)) return found;
  }
  return nullptr;
}

// The window must already hold a browser, since the result is dereferenced.
juce::FileBrowserComponent& browserIn(juce::Component& window) {
  auto* browser = findIn<juce::FileBrowserComponent>(window);
  jassert(browser != nullptr);
  return *browser;
}

}  // namespace

ChooserWindow::ChooserWindow(juce::Component& window) : window_(window), browser_(browserIn(window)) {}

juce::File ChooserWindow::folder() const { return browser_.getRoot(); }

juce::StringArray ChooserWindow::listedNames() const {
  juce::StringArray names;
  auto* shown = findIn<juce::DirectoryContentsDisplayComponent>(browser_);
  if (shown == nullptr) return names;
  const juce::DirectoryContentsList& list = shown->directoryContentsList;
  // The folder is read in the background, so messages are pumped until that ends. When the
  // patience runs out, the names found so far are returned.
  pumpMessagesUntil([&] { return !list.isStillLoading(); }, UserInput::patienceMs);
  // The list shows a row for each name once it has heard of them.
  if (auto* rows = findIn<juce::FileListComponent>(browser_)) {
    // Five files at a row height of 20 need content at least 100 high.
    const auto rowsShown = [&] {
      const auto* content = rows->getViewport()->getViewedComponent();
      return content != nullptr && content->getHeight() >= list.getNumFiles() * rows->getRowHeight();
    };
    pumpMessagesUntil(rowsShown, UserInput::patienceMs);
  }
  for (int i = 0; i < list.getNumFiles(); ++i) names.add(list.getFile(i).getFileName());
  return names;
}

// Only direct children count, so a text editor nested deeper is not taken for the name field.
juce::TextEditor* ChooserWindow::fileNameField() const {
  // The browser's own text field; the folder box is a combo box.
  for (auto* child : browser_.getChildren())
    if (auto* field = dynamic_cast<juce::TextEditor*>(child)) return field;
  return nullptr;
}

bool ChooserWindow::typeName(UserInput& input, const juce::String& name) {
  auto* field = fileNameField();
  return field != nullptr && input.typeInto(*field, name);
}

bool ChooserWindow::typeNameOnKeyboard(const juce::String& name) {
  auto* field = fileNameField();
  if (field == nullptr) return false;
  // A user types once the window shows with the name field focused; to
  // open, the list has the focus, and a click takes it to the field.
  if (!browser_.isSaveMode() && !UserInput::clickOnScreen(*field)) return false;
  pumpMessagesUntil([field] { return field->hasKeyboardFocus(false); }, UserInput::patienceMs);
  // Selects the old text, so that the typing replaces it.
  if (!UserInput::strikeKey(juce::KeyPress('a', juce::ModifierKeys::commandModifier, 0))) return false;
  UserInput::typeQuickly(name, 30, [field] { return field->getText(); });
  // Return is struck only when the field holds exactly the name. The text is read first because
  // Return may close the window.
  return field->getText() == name && UserInput::strikeKey(juce::KeyPress(juce::KeyPress::returnKey));
}

ChooserWindow::Focus ChooserWindow::focus() const {
  auto* focused = juce::Component::getCurrentlyFocusedComponent();
  if (focused != nullptr && focused == fileNameField()) return Focus::nameField;
  auto* list = dynamic_cast<juce::Component*>(browser_.getDisplayComponent());
  // The focus may be on the list itself or on a component inside it.
  if (focused != nullptr && list != nullptr && (focused == list || list->isParentOf(focused)))
    return Focus::list;
  return Focus::other;
}

bool nameTheNewFolder(juce::Component& newFolderBox, const juce::String& name) {
  auto* field = findIn<juce::TextEditor>(newFolderBox);
  if (field == nullptr) return false;
  UserInput::typeQuickly(name, 30, [field] { return field->getText(); });
  return field->getText() == name && UserInput::strikeKey(juce::KeyPress(juce::KeyPress::returnKey));
}

bool ChooserWindow::chooseListed(UserInput& input, const juce::String& name) {
  // The names come in the list's own order, so the index is also the row number.
  const int row = listedNames().indexOf(name);
  auto* list = findIn<juce::FileListComponent>(browser_);
  if (row < 0 || list == nullptr) return false;
  // A row scrolled out of view has a position outside the list, where the click would miss it.
  list->scrollToEnsureRowIsOnscreen(row);
  input.click(*list, list->getRowPosition(row, true).getCentre());
  return input.press(*list, juce::KeyPress(juce::KeyPress::returnKey));
}

// True means that the button was found and clicked, not that the click had an effect.
bool ChooserWindow::clickButton(UserInput& input, const juce::String& text) {
  auto* button = buttonIn(window_, text);
  if (button == nullptr) return false;
  input.click(*button);
  return true;
}

}  // namespace testsupport
