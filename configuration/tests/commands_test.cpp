/*
 * Checks the menus, shortcuts and commands through what they change: the tab shown, the records, a
 * dialog. Some tests call the command manager or its key mappings directly; those about focus in a
 * text field go through UserInput instead. Every test starts its own program, connected or
 * offline, since what is enabled depends on that.
 */
#include "VOQControlsComponent.h"
#include "VOQMenuBar.h"
#include "app_fixture.h"
#include "testsupport/gui.h"
#include "testsupport/user_input.h"

namespace {

// A copy of what a menu item shows. The values outlive the menu, which is a temporary in the calls
// below.
struct MenuItem {
  juce::String text;
  int commandID;
  bool enabled;
  juce::String shortcut;  // as the menu shows it
};

std::vector<MenuItem> itemsOf(const juce::PopupMenu& menu) {
  std::vector<MenuItem> items;
  for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
    const auto& item = it.getItem();
    // Separators have no command whose keys could be looked up. Leaving them out also makes the
    // counts and indices in the tests those of real items.
    if (item.isSeparator) continue;
    const auto keys = item.commandManager->getKeyMappings()->getKeyPressesAssignedToCommand(item.itemID);
    items.push_back(
        {item.text, item.itemID, item.isEnabled, keys.isEmpty() ? "" : keys[0].getTextDescription()});
  }
  return items;
}

}  // namespace

using Commands = ConfigurationApp;

TEST_F(Commands, MenuBarSitsInsideTheWindowWithCtrlShortcuts) {
  start();
  ASSERT_NE(window().getMenuBarComponent(), nullptr);
  auto& menuBar = *app->getMenuBar();
  EXPECT_EQ(menuBar.getMenuBarNames(), juce::StringArray({"File", "VOQ", "Window", "Help"}));

  const auto file = itemsOf(menuBar.getMenuForIndex(0, "File"));
  ASSERT_EQ(file.size(), 5u);
  EXPECT_EQ(file[0].text, "Open Settings ...");
  EXPECT_EQ(file[0].shortcut, "ctrl + O");
  EXPECT_EQ(file[1].shortcut, "ctrl + S");
  EXPECT_EQ(file[2].text, "Save Settings As ...");
  EXPECT_EQ(file[2].shortcut, "ctrl + shift + S");
  EXPECT_EQ(file[3].text, "Revert To Saved");
  EXPECT_FALSE(file[3].enabled);  // nothing opened or saved yet
  // Checked by command, not text: it has to be the framework's standard quit command.
  EXPECT_EQ(file[4].commandID, juce::StandardApplicationCommandIDs::quit);
  EXPECT_EQ(file[4].shortcut, "ctrl + Q");

  const auto voq = itemsOf(menuBar.getMenuForIndex(1, "VOQ"));
  ASSERT_EQ(voq.size(), 2u);
  EXPECT_EQ(voq[0].text, "Loudspeaker Setup");
  EXPECT_EQ(voq[1].text, "Revert");
  EXPECT_TRUE(voq[1].enabled);

  const auto windowMenu = itemsOf(menuBar.getMenuForIndex(2, "Window"));
  ASSERT_EQ(windowMenu.size(), 4u);
  // The items follow the tab order, so item 0 has Ctrl+1 and item 3 has Ctrl+4.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(windowMenu[i].shortcut, "ctrl + " + juce::String(i + 1));
  const auto help = itemsOf(menuBar.getMenuForIndex(3, "Help"));
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].text, "About ...");
}

TEST_F(Commands, CtrlDigitsSwitchTabsAndRecolourThem) {
  start();
  auto* mappings = app->getCommandManager()->getKeyMappings();
  ASSERT_TRUE(mappings->keyPressed(juce::KeyPress('3', juce::ModifierKeys::ctrlModifier, 0), &window()));
  EXPECT_EQ(mainComponent().getCurrentTabIndex(), VOQMainComponent::outputsIndex);
  // All four tabs are checked, as the one left behind has to turn white again when the new one
  // turns blue.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(mainComponent().getTabBackgroundColour(i),
              juce::Colour(i == VOQMainComponent::outputsIndex ? 0xff63a8ff : 0xffffffff));
  EXPECT_TRUE(invoke(VOQDelegate::showMiscCommand));
  EXPECT_EQ(mainComponent().getCurrentTabIndex(), VOQMainComponent::miscIndex);
}

// Ctrl+1 comes with the character 1 from the windowing system, which a text
// field would type; Ctrl+2 to 4 come with control characters.
TEST_F(Commands, CtrlOneSwitchesToTheFirstTabFromAnyField) {
  startConnectedOn(VOQMainComponent::miscIndex);
  auto& setup = mainComponent().misc().setup();
  auto& name = setup.control<juce::TextEditor>(VOQSetupGroup::networkName);
  auto& remoteId = setup.control<juce::TextEditor>(VOQSetupGroup::remoteId);
  // Copies, not references: the records themselves may change during the loop.
  const voq_setup setupBefore = state().currentSetup;
  const voq_inputs inputsBefore = state().currentInputs;
  testsupport::UserInput input;
  for (auto* field : {&name, &remoteId}) {
    // The pass before ended on the first tab, so the fields have to be brought back in front.
    mainComponent().setCurrentTabIndex(VOQMainComponent::miscIndex);
    const auto text = field->getText();
    ASSERT_TRUE(input.clickToFocus(*field));
    // The last argument is the character that arrives with the key. It is what the field would
    // insert if the shortcut didn't take the key first.
    EXPECT_TRUE(input.press(*field, juce::KeyPress('1', juce::ModifierKeys::commandModifier, '1')));
    EXPECT_EQ(mainComponent().getCurrentTabIndex(), VOQMainComponent::soundSettingsIndex);
    EXPECT_EQ(field->getText(), text);
  }
  // Leaving a field commits it, so a stray 1 could have reached the records even if the field
  // looked right afterwards.
  EXPECT_EQ(state().currentSetup.remote_id, setupBefore.remote_id);
  EXPECT_STREQ(state().currentInputs.dlna_name, inputsBefore.dlna_name);
}

// F10 and Alt with a menu's first letter open the menu bar, from a text
// field too, which keeps its text; the arrow keys go on to the next menus.
TEST_F(Commands, TheKeyboardOpensTheMenus) {
  startConnectedOn(VOQMainComponent::miscIndex);
  auto& bar = dynamic_cast<juce::MenuBarComponent&>(*window().getMenuBarComponent());
  auto& name = mainComponent().misc().setup().control<juce::TextEditor>(VOQSetupGroup::networkName);
  const auto text = name.getText();
  testsupport::UserInput input;

  ASSERT_TRUE(input.clickToFocus(name));
  ASSERT_TRUE(input.pressOnKeyboard(name, juce::KeyPress('h', juce::ModifierKeys::altModifier, 'h')));
  // Scripted before the item is chosen, because the About box comes up as part of choosing it.
  ui->expectAlert("VOQ Configuration", "*", "Close");
  ASSERT_TRUE(input.chooseInOpenBarMenu(bar, "Help", "About ..."));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(name.getText(), text);

  ASSERT_TRUE(input.pressOnKeyboard(window(), juce::KeyPress(juce::KeyPress::F10Key)));
  // F10 opens the first menu, File. Two presses of the right arrow go through VOQ to Window. Each
  // press waits until a menu is open, as it has to be sent to that menu.
  for (int step = 0; step < 2; ++step) {
    juce::Component* open = nullptr;
    ASSERT_TRUE(testsupport::pumpMessagesUntil([&] { return (open = input.openMenu(bar)) != nullptr; }));
    input.press(*open, juce::KeyPress(juce::KeyPress::rightKey));
  }
  ASSERT_TRUE(input.chooseInOpenBarMenu(bar, "Window", "Outputs"));
  EXPECT_EQ(mainComponent().getCurrentTabIndex(), VOQMainComponent::outputsIndex);
}

TEST_F(Commands, EnablingFollowsModelConnectionAndSavedParts) {
  // Offline as a VOQ 2, both items of the VOQ menu are disabled, and Revert To Saved has no file
  // to return to. Opening a file needs no box, so it stays enabled.
  startOffline("VOQ 2");
  EXPECT_FALSE(isEnabled(VOQDelegate::revertCommand));
  EXPECT_FALSE(isEnabled(VOQDelegate::loudspeakerSetupCommand));
  EXPECT_FALSE(isEnabled(VOQDelegate::revertToSavedCommand));
  EXPECT_TRUE(isEnabled(VOQDelegate::openSettingsCommand));
  // A disabled command is not performed.
  EXPECT_FALSE(invoke(VOQDelegate::revertCommand));
}

TEST_F(Commands, AboutNamesTheVersion) {
  start();
  ui->expectAlert("VOQ Configuration", "*", "Close");
  EXPECT_TRUE(invoke(VOQDelegate::aboutCommand));
  // The script accepts whatever message the box holds, so the version is checked here in the last
  // dialog shown.
  const auto shown = ui->shown().back();
  EXPECT_TRUE(shown.message.endsWith("Version 9.0.0"));
}
