/*
 * Runs the loudspeaker setup command against a simulated box and checks where the chosen format
 * ends up. Each test registers the expected alert first, because the command opens it while it
 * runs; the callback then edits the panel, and the named button closes the window. "Continue" must
 * carry the format into the program's record and the channel strips, while "Cancel" must leave the
 * record alone and send nothing.
 */
#include "VOQOutputsComponent.h"
#include "app_fixture.h"
#include "widgets/loudspeaker_setup_dialog_full.h"
#include "widgets/loudspeaker_setup_dialog_list.h"

namespace {

constexpr const char* chooseSetup = "Choose Loudspeaker Setup";
constexpr const char* manual = "See Chapter 6 of the Owner's Manual";

// The panel as the program shows it: inside its alert window.
void savePicture(juce::Component* panel, const std::string& name) {
  juce::AlertWindow window(chooseSetup, manual, juce::MessageBoxIconType::InfoIcon);
  window.addButton("Continue", 1);
  window.addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
  window.addCustomComponent(panel);
  testsupport::saveSnapshot(window, name);
  // The alert window does not own its custom component, so the panel is taken out again before the
  // window is destroyed and stays with its caller.
  window.removeCustomComponent(0);
}

juce::StringArray stripNames(VOQMainComponent& main) {
  juce::StringArray names;
  auto& channels = main.outputs().channels();
  for (int i = 0; i < channels.getNumStrips(); ++i) names.add(channels.strip(i).nameLabel().getText());
  return names;
}

}  // namespace

using LoudspeakerSetupCommand = ConfigurationApp;

// VOQ08A: the full panel starts from the box's "5-I" with subwoofer; "2"
// with FL and FR copied to outputs 3 and 4 goes to the box and the strips.
TEST_F(LoudspeakerSetupCommand, FullPanelChangesTheFormat) {
  start();
  ui->expectAlert(chooseSetup, manual, "Continue", [](juce::Component* content) {
    auto* panel = dynamic_cast<VOQLoudspeakerSetupDialogFull*>(content);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->formatBox().getText(), "5-I");
    EXPECT_EQ(panel->subwooferBox().getText(), "ON");
    panel->formatBox().setSelectedId(1, juce::sendNotificationSync);
    // The menu result is the output number plus one: 4 adds output 3 to FL, giving bits 0 and 2
    // (0x5), and 5 adds output 4 to FR, giving bits 1 and 3 (0xA).
    panel->copyList(VOQLoudspeakerSetupDialogFull::copyFL).popupMenuFinished(4);
    panel->copyList(VOQLoudspeakerSetupDialogFull::copyFR).popupMenuFinished(5);
    // Lets messages posted by the edits be handled before the picture is taken.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    savePicture(panel, "configuration-loudspeaker-setup-full");
  });
  ASSERT_TRUE(invoke(VOQDelegate::loudspeakerSetupCommand));

  const auto& format = state().currentSetup.speaker_format;
  EXPECT_EQ(format.speaker_fmt, 0);
  EXPECT_EQ(format.fl_map, 0x5u);
  EXPECT_EQ(format.fr_map, 0xAu);
  voq_speaker_format onBox;
  ASSERT_EQ(voq_get_speaker_format(state().deviceHandle, &onBox), VOQ_OK);
  EXPECT_EQ(onBox.speaker_fmt, 0);
  EXPECT_EQ(onBox.fl_map, 0x5u);
  EXPECT_EQ(stripNames(mainComponent()), juce::StringArray({"FL", "FR", "FL 2", "FR 2", "SUB"}));
}

// VOQ04A: the list panel; "2.2" puts subwoofers on outputs 3 and 4.
TEST_F(LoudspeakerSetupCommand, ListPanelOfTheFourOutputModel) {
  // The persona must be set before start(), so that the program meets the four-output model and
  // the command opens the list panel.
  box.setPersona(sim::defaultPersona(VOQ_MODEL_VOQ04A));
  start();
  ui->expectAlert(chooseSetup, manual, "Continue", [](juce::Component* content) {
    auto* panel = dynamic_cast<VOQLoudspeakerSetupDialogList*>(content);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->setupBox().getText(), "2");
    panel->setupBox().setSelectedId(4, juce::sendNotificationSync);
    savePicture(panel, "configuration-loudspeaker-setup-list");
  });
  ASSERT_TRUE(invoke(VOQDelegate::loudspeakerSetupCommand));
  EXPECT_EQ(state().currentSetup.speaker_format.sub_map, 0xCu);
  EXPECT_EQ(stripNames(mainComponent()), juce::StringArray({"FL", "FR", "SUB 1", "SUB 2"}));
}

TEST_F(LoudspeakerSetupCommand, CancelChangesNothing) {
  start();
  const auto before = state().currentSetup.speaker_format;
  box.clearLogs();
  ui->expectAlert(chooseSetup, manual, "Cancel", [](juce::Component* content) {
    auto* panel = dynamic_cast<VOQLoudspeakerSetupDialogFull*>(content);
    ASSERT_NE(panel, nullptr);
    // Gives Cancel something to drop; without an edit the format comparison below would pass even
    // if the panel's values were applied.
    panel->formatBox().setSelectedId(1, juce::sendNotificationSync);
  });
  // The command counts as handled even when the user cancels.
  ASSERT_TRUE(invoke(VOQDelegate::loudspeakerSetupCommand));
  EXPECT_EQ(std::memcmp(&before, &state().currentSetup.speaker_format, sizeof before), 0);
  EXPECT_TRUE(box.requestLog().empty());
}
