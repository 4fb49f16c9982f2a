#pragma once
// The menu bar of VOQ Configuration, inside the main window: File (with Quit),
// VOQ, Window and Help (About). Every item is a command item, so its text,
// key and enabled state follow the command table at once.

#include <juce_gui_basics/juce_gui_basics.h>

class VOQMenuBar final : public juce::MenuBarModel {
 public:
  explicit VOQMenuBar(juce::ApplicationCommandManager& commands);
  ~VOQMenuBar() override;

  juce::StringArray getMenuBarNames() override;
  juce::PopupMenu getMenuForIndex(int topLevelMenuIndex, const juce::String& menuName) override;
  // The command items invoke their commands themselves.
  void menuItemSelected(int, int) override {}

 private:
  juce::ApplicationCommandManager& commandManager;
};
