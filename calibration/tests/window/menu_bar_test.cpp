// The menu bar: its menus, their items in order and the separators; what the
// items show comes from the command table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CALDelegate.h"
#include "CALMenuBar.h"
#include "menu_entries.h"

namespace {

// Offers these commands, each titled by its id in hexadecimal.
class NamedCommands final : public juce::ApplicationCommandTarget {
 public:
  // The ids decide what the command manager will know, so a test can register the full set or a
  // single command and see how the menus react.
  explicit NamedCommands(std::vector<juce::CommandID> ids) : ids_(std::move(ids)) {}
  // Null ends the chain of targets: a command that is not in the list is looked for nowhere else.
  juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
  void getAllCommands(juce::Array<juce::CommandID>& commands) override {
    for (auto id : ids_) commands.add(id);
  }
  void getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo& info) override {
    // A title made from the id differs for each command and resembles no real menu text, so a
    // match proves that the menu took its text from the registered command.
    info.setInfo(juce::String::toHexString(id), {}, "General", 0);
  }
  bool perform(const InvocationInfo&) override { return true; }

 private:
  std::vector<juce::CommandID> ids_;
};

// Builds the entry expected for a command, its id in decimal, a colon and the title that
// NamedCommands gives it. Id 26 becomes "26:1a".
std::string item(juce::CommandID id) {
  return std::to_string(id) + ":" + juce::String::toHexString(id).toStdString();
}

TEST(CalibrationMenuBar, NamesItsMenusAndFillsThemInOrder) {
  using D = CALDelegate;
  const std::vector<juce::CommandID> all = {D::openMeasurementCommand,
                                            D::saveMeasurementCommand,
                                            D::saveMeasurementAsCommand,
                                            D::saveReportCommand,
                                            D::revertToSavedCommand,
                                            D::exportVoqCommand,
                                            D::importVoqCommand,
                                            D::aboutCommand,
                                            D::resetMixerCommand,
                                            D::revertMixerCommand,
                                            D::revertMixerToVoqCommand,
                                            D::computeGainsDelaysCommand,
                                            D::showMeasurementCommand,
                                            D::showCalibrationCommand,
                                            D::showTestingCommand,
                                            D::testSweepCommand,
                                            D::measureCommand,
                                            D::verificationCommand,
                                            D::beforeAfterCommand,
                                            D::startStopCommand,
                                            juce::StandardApplicationCommandIDs::quit};
  // Declared ahead of the manager, which keeps a plain pointer to its first target; locals are
  // destroyed in reverse, so the target lives longer.
  NamedCommands target(all);
  juce::ApplicationCommandManager commands;
  // Registration fills the table from which menu items get their texts. Setting the first target
  // makes the manager ask this object about a command's state and not search from the focused
  // component.
  commands.registerAllCommandsForTarget(&target);
  commands.setFirstCommandTarget(&target);
  CALMenuBar menuBar(commands);

  EXPECT_EQ(menuBar.getMenuBarNames(), juce::StringArray({"File", "Measure", "Mixer", "Window", "Help"}));
  // Passes index 0 for each menu on purpose: the menus still differ, which they could not do if
  // the index were used.
  const auto menu = [&](const char* name) { return menutest::entries(menuBar.getMenuForIndex(0, name)); };
  EXPECT_EQ(
      menu("File"),
      (std::vector<std::string>{
          item(D::openMeasurementCommand), item(D::saveMeasurementCommand), item(D::saveMeasurementAsCommand),
          item(D::saveReportCommand), item(D::exportVoqCommand), item(D::importVoqCommand),
          item(D::revertToSavedCommand), "---", item(juce::StandardApplicationCommandIDs::quit)}));
  EXPECT_EQ(menu("Measure"), (std::vector<std::string>{item(D::testSweepCommand), item(D::measureCommand),
                                                       item(D::verificationCommand)}));
  EXPECT_EQ(menu("Mixer"),
            (std::vector<std::string>{item(D::computeGainsDelaysCommand), "---", item(D::resetMixerCommand),
                                      item(D::revertMixerCommand), item(D::revertMixerToVoqCommand), "---",
                                      item(D::beforeAfterCommand)}));
  EXPECT_EQ(menu("Window"),
            (std::vector<std::string>{item(D::showMeasurementCommand), item(D::showCalibrationCommand),
                                      item(D::showTestingCommand)}));
  EXPECT_EQ(menu("Help"), std::vector<std::string>{item(D::aboutCommand)});
  // The name decides, not the index; Start / Stop is in no menu.
  EXPECT_EQ(menutest::entries(menuBar.getMenuForIndex(3, "File")), menu("File"));
  // A name that belongs to no menu gives an empty menu, not the one at index 0.
  EXPECT_TRUE(menu("Edit").empty());
  // Start / Stop is registered above, so its absence is the menu's own choice and not an unknown
  // command. The search from position 0 tests for a prefix, and the colon keeps an id such as 12
  // from matching 123.
  for (const char* name : {"File", "Measure", "Mixer", "Window", "Help"})
    for (const auto& entry : menu(name))
      EXPECT_EQ(entry.rfind(std::to_string(D::startStopCommand) + ":", 0), std::string::npos) << entry;
}

// With only the test sweep registered, Measure shrinks from three items to one and Help to none.
// Missing commands leave no blank or disabled entry behind.
TEST(CalibrationMenuBar, LeavesOutCommandsTheManagerDoesNotKnow) {
  NamedCommands target({CALDelegate::testSweepCommand});
  juce::ApplicationCommandManager commands;
  commands.registerAllCommandsForTarget(&target);
  commands.setFirstCommandTarget(&target);
  CALMenuBar menuBar(commands);
  EXPECT_EQ(menutest::entries(menuBar.getMenuForIndex(1, "Measure")),
            std::vector<std::string>{item(CALDelegate::testSweepCommand)});
  EXPECT_TRUE(menutest::entries(menuBar.getMenuForIndex(4, "Help")).empty());
}

}  // namespace
