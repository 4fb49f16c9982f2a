/*
 * Builds each menu on request from command items of the shared command manager. The menu is chosen
 * by name, not index, so the strings in getMenuBarNames and getMenuForIndex have to match; an
 * unknown name gives an empty menu.
 */
#include "VOQMenuBar.h"

#include "VOQDelegate.h"

VOQMenuBar::VOQMenuBar(juce::ApplicationCommandManager& commands) : commandManager(commands) {
  // Watching the manager lets JUCE refresh the menus when the commands change.
  setApplicationCommandManagerToWatch(&commandManager);
}

// Unregisters from the manager, which must therefore still exist at this point.
VOQMenuBar::~VOQMenuBar() { setApplicationCommandManagerToWatch(nullptr); }

juce::StringArray VOQMenuBar::getMenuBarNames() { return {"File", "VOQ", "Window", "Help"}; }

juce::PopupMenu VOQMenuBar::getMenuForIndex(int, const juce::String& menuName) {
  juce::PopupMenu menu;
  auto add = [&](juce::CommandID id) { menu.addCommandItem(&commandManager, id); };
  if (menuName == "File") {
    add(VOQDelegate::openSettingsCommand);
    add(VOQDelegate::saveSettingsCommand);
    add(VOQDelegate::saveSettingsAsCommand);
    add(VOQDelegate::revertToSavedCommand);
    menu.addSeparator();
    add(juce::StandardApplicationCommandIDs::quit);
  } else if (menuName == "VOQ") {
    add(VOQDelegate::loudspeakerSetupCommand);
    add(VOQDelegate::revertCommand);
  } else if (menuName == "Window") {
    add(VOQDelegate::showSoundSettingsCommand);
    add(VOQDelegate::showInputsCommand);
    add(VOQDelegate::showOutputsCommand);
    add(VOQDelegate::showMiscCommand);
  } else if (menuName == "Help") {
    add(VOQDelegate::aboutCommand);
  }
  return menu;
}
