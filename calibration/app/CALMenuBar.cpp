/*
 * Supplies the menu names and builds each menu on request from command IDs, leaving state and
 * execution to the command manager. The manager is held by reference and watched from construction
 * to destruction, so it must outlive this object.
 */
#include "CALMenuBar.h"

#include "CALDelegate.h"

CALMenuBar::CALMenuBar(juce::ApplicationCommandManager& commands) : commandManager(commands) {
  setApplicationCommandManagerToWatch(&commandManager);
}

// Stops watching, since the manager would otherwise keep a listener pointer to a destroyed object.
CALMenuBar::~CALMenuBar() { setApplicationCommandManagerToWatch(nullptr); }

// These names must match the strings compared in getMenuForIndex() exactly; a name changed here
// alone opens an empty menu.
juce::StringArray CALMenuBar::getMenuBarNames() { return {"File", "Measure", "Mixer", "Window", "Help"}; }

juce::PopupMenu CALMenuBar::getMenuForIndex(int, const juce::String& menuName) {
  juce::PopupMenu menu;
  // An item carries just its command ID, so a new entry also needs its command registered with the
  // manager.
  const auto add = [&](juce::CommandID id) { menu.addCommandItem(&commandManager, id); };
  if (menuName == "File") {
    add(CALDelegate::openMeasurementCommand);
    add(CALDelegate::saveMeasurementCommand);
    add(CALDelegate::saveMeasurementAsCommand);
    add(CALDelegate::saveReportCommand);
    add(CALDelegate::exportVoqCommand);
    add(CALDelegate::importVoqCommand);
    add(CALDelegate::revertToSavedCommand);
    menu.addSeparator();
    add(juce::StandardApplicationCommandIDs::quit);
  } else if (menuName == "Measure") {
    add(CALDelegate::testSweepCommand);
    add(CALDelegate::measureCommand);
    add(CALDelegate::verificationCommand);
  } else if (menuName == "Mixer") {
    add(CALDelegate::computeGainsDelaysCommand);
    menu.addSeparator();
    add(CALDelegate::resetMixerCommand);
    add(CALDelegate::revertMixerCommand);
    add(CALDelegate::revertMixerToVoqCommand);
    menu.addSeparator();
    add(CALDelegate::beforeAfterCommand);
  } else if (menuName == "Window") {
    add(CALDelegate::showMeasurementCommand);
    add(CALDelegate::showCalibrationCommand);
    add(CALDelegate::showTestingCommand);
  } else if (menuName == "Help") {
    add(CALDelegate::aboutCommand);
  }
  return menu;
}
