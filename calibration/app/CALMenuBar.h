#pragma once
// The menu bar of VOQ Calibration, inside the main window: File (with Quit
// last), Measure, Mixer, Window and Help (About). Every item is a command
// item of the controller's commands, so its text, key, greying and tick
// follow the command table.

#include <juce_gui_basics/juce_gui_basics.h>

class CALMenuBar final : public juce::MenuBarModel {
 public:
  explicit CALMenuBar(juce::ApplicationCommandManager& commands);
  ~CALMenuBar() override;

  juce::StringArray getMenuBarNames() override;
  // The menu of that name (the name decides, not the index); empty for
  // another name.
  juce::PopupMenu getMenuForIndex(int topLevelMenuIndex, const juce::String& menuName) override;
  // The command items invoke their commands themselves.
  void menuItemSelected(int, int) override {}

 private:
  juce::ApplicationCommandManager& commandManager;
};
