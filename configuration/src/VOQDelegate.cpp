/*
 * Describes the program's commands to JUCE, carries them out, and looks after the window title and
 * the About box. One table supplies the ids, names and shortcuts; getCommandInfo adds whether a
 * command is active at the moment, and perform runs it. Ids not found there are passed on to the
 * application object, so this one target answers for both sets. Each command first commits typed
 * edits, so that it works on what the window shows.
 */
#include "VOQDelegate.h"

#include "VOQControllerApplication.h"
#include "VOQDeviceState.h"
#include "VOQMainComponent.h"
#include "ui/services.h"

namespace {

// The extra modifiers are added to the command modifier: 'S' with none is Ctrl+S for Save, and 'S'
// with shift is Ctrl+Shift+S for Save As.
struct CommandEntry {
  juce::CommandID id;
  const char* shortName;
  const char* description;
  const char* category;
  int key;  // with the command modifier (Ctrl); 0 for none
  juce::ModifierKeys::Flags extraModifiers;
};

constexpr auto none = juce::ModifierKeys::noModifiers;

// In the order getAllCommands lists them.
const CommandEntry commandTable[] = {
    {VOQDelegate::openSettingsCommand, "Open Settings ...", "Open settings for VOQ", "General", 'O', none},
    {VOQDelegate::saveSettingsCommand, "Save Settings ...", "Save settings from VOQ to file", "General", 'S',
     none},
    {VOQDelegate::saveSettingsAsCommand, "Save Settings As ...",
     "Save settings from VOQ to file. Always create a new settings file.", "General", 'S',
     juce::ModifierKeys::shiftModifier},
    {VOQDelegate::revertToSavedCommand, "Revert To Saved", "Revert all parameters to previously saved ones.",
     "General", 0, none},
    {VOQDelegate::aboutCommand, "About ...", "", "General", 0, none},
    {VOQDelegate::showSoundSettingsCommand, "Sound Settings", "Switch to Sound Settings", "Windows", '1',
     none},
    {VOQDelegate::showInputsCommand, "Inputs", "Switch to Inputs", "Windows", '2', none},
    {VOQDelegate::showOutputsCommand, "Outputs", "Switch to Outputs", "Windows", '3', none},
    {VOQDelegate::showMiscCommand, "Misc", "Switch to Misc", "Windows", '4', none},
    {VOQDelegate::loudspeakerSetupCommand, "Loudspeaker Setup", "Change Loudspeaker Setup", "General", 0,
     none},
    {VOQDelegate::revertCommand, "Revert", "Revert VOQ to its initial parameters", "General", 0, none},
};

// Returns null for an id outside the table, which getCommandInfo takes as a sign to ask the
// application object.
const CommandEntry* findCommand(juce::CommandID id) {
  for (const auto& entry : commandTable)
    if (entry.id == id) return &entry;
  return nullptr;
}

juce::String applicationName() {
  auto* app = VOQControllerApplication::getApp();
  return app ? app->getApplicationName() : juce::String("VOQ Configuration");
}

}  // namespace

// Closing the device here makes the program start offline, whatever the shared state held before.
VOQDelegate::VOQDelegate(juce::DocumentWindow& mainWindow) : window(mainWindow) { voqState().closeDevice(); }

VOQDelegate::~VOQDelegate() {
  // The held write is cancelled before the device is closed, so that it cannot use the device
  // afterwards.
  typedSetup.cancel();
  voqState().closeDevice();
}

// Null ends JUCE's chain of targets here; the application's commands are reached by the explicit
// calls in this class instead.
juce::ApplicationCommandTarget* VOQDelegate::getNextCommandTarget() { return nullptr; }

void VOQDelegate::getAllCommands(juce::Array<juce::CommandID>& commands) {
  // The command manager registers this object as the target, so the application's own commands
  // have to be listed here as well.
  if (auto* app = VOQControllerApplication::getApp()) app->getAllCommands(commands);
  for (const auto& entry : commandTable) commands.add(entry.id);
}

void VOQDelegate::getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) {
  const auto* entry = findCommand(commandID);
  if (!entry) {
    if (auto* app = VOQControllerApplication::getApp()) app->getCommandInfo(commandID, result);
    return;
  }
  // The flags start at 0, and setActive at the end settles whether the command can be chosen.
  result.setInfo(entry->shortName, entry->description, entry->category, 0);
  if (entry->key != 0)
    result.addDefaultKeypress(entry->key, juce::ModifierKeys::commandModifier | entry->extraModifiers);
  const auto& state = voqState();
  bool disabled = false;
  // Only three commands depend on state: Revert To Saved needs a saved part, Loudspeaker Setup is
  // not offered for the VOQ02A, and Revert needs a connected box. A change in any of these shows
  // in menus only after commandStatusChanged.
  switch (commandID) {
    case revertToSavedCommand:
      disabled = !anyPartSaved();
      break;
    case loudspeakerSetupCommand:
      disabled = state.modelCode() == VOQ_MODEL_VOQ02A;
      break;
    case revertCommand:
      disabled = !state.connected();
      break;
    default:
      break;
  }
  result.setActive(!disabled);
}

// The order matters: committing a field may create a new pending write, which the flush then
// sends. Flushing first would leave that write waiting.
void VOQDelegate::commitTypedEdits() {
  if (mainComponent) mainComponent->commitTypedEdits();
  flushPendingWrites();
}

bool VOQDelegate::perform(const InvocationInfo& info) {
  // What a command does (Save, Open, a firmware update, Quit, ...) finds the
  // records and the box holding what the window shows.
  commitTypedEdits();
  switch (info.commandID) {
    case openSettingsCommand:
      openSettings();
      return true;
    case saveSettingsCommand:
      saveSettings();
      return true;
    case saveSettingsAsCommand:
      saveSettingsAs();
      return true;
    case revertToSavedCommand:
      revertToSaved();
      return true;
    case aboutCommand:
      showAbout();
      return true;
    case showSoundSettingsCommand:
      selectTab(VOQMainComponent::soundSettingsIndex);
      return true;
    case showInputsCommand:
      selectTab(VOQMainComponent::inputsIndex);
      return true;
    case showOutputsCommand:
      selectTab(VOQMainComponent::outputsIndex);
      return true;
    case showMiscCommand:
      selectTab(VOQMainComponent::miscIndex);
      return true;
    case loudspeakerSetupCommand:
      chooseLoudspeakerSetup();
      return true;
    case revertCommand:
      revertToInitial();
      return true;
    default:
      break;
  }
  // Ids that the switch does not know, such as Quit, go to the application. False tells JUCE that
  // nobody handled the command.
  auto* app = VOQControllerApplication::getApp();
  return app && app->perform(info);
}

void VOQDelegate::selectTab(int index) {
  if (mainComponent) mainComponent->setCurrentTabIndex(index, true);
}

// Replaces the whole title, including a file name set by showFileInTitle, so whichever of the two
// ran last decides what is shown.
void VOQDelegate::updateWindowTitle(bool connected) {
  window.setName(applicationName() + (connected ? "" : " - offline"));
}

void VOQDelegate::showFileInTitle() { window.setName(applicationName() + "  -  " + fileName); }

// Tells JUCE that command states may have changed, so that menus ask getCommandInfo again. The
// application or its command manager may not exist, and then there is nothing to tell.
void VOQDelegate::commandStatusChanged() {
  if (auto* app = VOQControllerApplication::getApp())
    if (auto* commands = app->getCommandManager()) commands->commandStatusChanged();
}

void VOQDelegate::showAbout() {
  auto* app = VOQControllerApplication::getApp();
  const auto version = app ? app->getApplicationVersion() : juce::String("9.0.0");
  ui::Alert alert;
  alert.icon = ui::Icon::info;
  alert.title = applicationName();
  alert.message =
      "Edits the settings of the VOQ multichannel audio processor,\nconnected or offline.\n\nVersion " +
      version;
  // Escape only closes the box: it never starts an update.
  alert.buttons = {
      {"Close", 1, {juce::KeyPress(juce::KeyPress::returnKey), juce::KeyPress(juce::KeyPress::escapeKey)}},
      {"VOQ Firmware Update", 2, {}},
      {"HDMI Firmware Update", 0, {}}};
  // The result is the number of the chosen button. Here 0 is a real choice, the HDMI update, and
  // not a cancel; Close, Return and Escape all give 1 and end in the default case. Keep this in
  // mind when renumbering the buttons.
  switch (ui::ask(alert)) {
    case 2:
      updateFirmwareFromAbout();
      break;
    case 0:
      updateHDMI();
      break;
    default:
      break;
  }
}
