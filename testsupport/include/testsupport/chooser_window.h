#pragma once
// The framework's own file chooser window as a user sees and works it: the
// folder it shows, the names it lists, the file name field and its buttons.
// Tests reach it through ScriptedUi::useChooserWindow.

#include <juce_gui_basics/juce_gui_basics.h>

#include "testsupport/user_input.h"

namespace testsupport {

class ChooserWindow {
 public:
  // The chooser window (a juce::FileChooserDialogBox).
  explicit ChooserWindow(juce::Component& window);

  // The folder it shows.
  juce::File folder() const;
  // The names it lists, once the listing of the folder is complete.
  juce::StringArray listedNames() const;

  // Types the name into the file name field and presses Return.
  bool typeName(UserInput& input, const juce::String& name);
  // The same as a user does it, on the keyboard through the X server: the
  // name over what the field holds and Return, once the field has the
  // keyboard focus. A window for saving opens with the name field focused;
  // in one for opening, one click of the X server's pointer on the field
  // comes first. What Return leads to runs later.
  bool typeNameOnKeyboard(const juce::String& name);
  // What has the keyboard focus in the window: its name field, its list of
  // files, or something else (nothing of the window).
  enum class Focus { nameField, list, other };
  Focus focus() const;
  // Clicks the listed name and presses Return, which chooses it as a double
  // click does; false when it is not listed.
  bool chooseListed(UserInput& input, const juce::String& name);
  // Clicks the button with this text (Open, Save, Cancel); false when the
  // window has none.
  bool clickButton(UserInput& input, const juce::String& text);

 private:
  juce::TextEditor* fileNameField() const;

  juce::Component& window_;
  juce::FileBrowserComponent& browser_;
};

// Types the name into the chooser window's New Folder box on the keyboard
// through the X server, at once as the box shows, and presses Return; false
// when the name does not show in its field.
bool nameTheNewFolder(juce::Component& newFolderBox, const juce::String& name);

}  // namespace testsupport
