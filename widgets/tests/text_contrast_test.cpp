// Every text the look-and-feel draws is readable on its own background: a
// contrast ratio of at least 4.5:1 (WCAG 2.x), nothing under or over it, in
// both variants. The file
// chooser, an alert, a combo box's popup, a table header and a tab bar are
// painted, and each run of text is measured where it landed, so a colour
// left at a framework default that does not fit the dark scheme fails.

#include "testsupport/text_contrast.h"

#include <gtest/gtest.h>

#include <memory>

#include "testsupport/gui.h"
#include "testsupport/scratch.h"
#include "widgets/configuration_look_and_feel.h"
#include "widgets/kestrova_look_and_feel.h"

namespace {

constexpr double minimumContrast = 4.5;

void expectReadable(juce::Component& component, const std::string& what) {
  const auto painted = testsupport::paintTexts(component);
  EXPECT_EQ(painted.unmeasured, 0) << what;
  EXPECT_FALSE(painted.texts.empty()) << what << " shows no text";
  EXPECT_TRUE(testsupport::textsReadable(component, minimumContrast)) << what;
}

// The programs install their look-and-feel as the default one; so does
// each test, for one variant.
class TextContrast : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (configuration())
      look = std::make_unique<ConfigurationLookAndFeel>();
    else
      look = std::make_unique<KESTROVALookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel(look.get());
  }
  void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }

  bool configuration() const { return GetParam(); }
  std::string variant() const { return configuration() ? "configuration" : "calibration"; }

  std::unique_ptr<KESTROVALookAndFeel> look;
};

// The framework's own chooser, built as juce::FileChooser builds it where
// the system offers no dialog of its own.
struct ChooserDialog {
  ChooserDialog(bool save, const juce::File& folder)
      : browser(juce::FileBrowserComponent::canSelectFiles |
                    (save ? juce::FileBrowserComponent::saveMode |
                                juce::FileBrowserComponent::warnAboutOverwriting
                          : juce::FileBrowserComponent::openMode),
                folder, &filter, nullptr),
        dialog(save ? "Save VOQ Configuration settings as..." : "Please select VOQ Configuration settings...",
               {}, browser, save, browser.findColour(juce::AlertWindow::backgroundColourId), &parent) {
    parent.setSize(600, 500);
    dialog.setBounds(parent.getLocalBounds());
  }

  juce::WildcardFileFilter filter{"*.voq", "*", "VOQ settings"};
  juce::Component parent;
  juce::FileBrowserComponent browser;
  juce::FileChooserDialogBox dialog;
};

}  // namespace

TEST_P(TextContrast, FileChoosersToOpenAndToSave) {
  testsupport::ScratchEnvironment scratch;
  const juce::File folder(scratch.path("settings"));
  ASSERT_TRUE(folder.getChildFile("older").createDirectory());
  for (const char* name : {"living room.voq", "jazz.voq", "saved16.voq", "notes.txt"})
    ASSERT_TRUE(folder.getChildFile(name).replaceWithText("settings"));

  for (const bool save : {false, true}) {
    const std::string kind = save ? "save" : "open";
    SCOPED_TRACE(kind);
    ChooserDialog chooser(save, folder);
    auto* list = dynamic_cast<juce::ListBox*>(chooser.browser.getDisplayComponent());
    ASSERT_NE(list, nullptr);
    // The folder and the three settings files are read on the browser's
    // thread; a file's row can be selected once the list shows it.
    const auto selectSaved16 = [&] {
      for (int row = 0; row < list->getModel()->getNumRows(); ++row) {
        list->selectRow(row);
        if (chooser.browser.getSelectedFile(0).getFileName() == "saved16.voq") return true;
      }
      return false;
    };
    ASSERT_TRUE(testsupport::pumpMessagesUntil(selectSaved16));
    EXPECT_EQ(list->getModel()->getNumRows(), 4);
    if (save) chooser.browser.setFileName("saved16");

    expectReadable(chooser.dialog, variant() + " " + kind + " chooser");
    EXPECT_FALSE(testsupport::saveSnapshot(chooser.dialog, "file-chooser-" + variant() + "-" + kind).empty());
  }
}

TEST_P(TextContrast, AlertWithFieldsAndButtons) {
  juce::AlertWindow alert("Open Settings", "Load the following settings from the file.",
                          juce::MessageBoxIconType::InfoIcon);
  alert.addTextEditor("name", "living room", "Name");
  alert.addComboBox("model", {"VOQ08A", "VOQ16A"}, "Model");
  alert.addButton("Continue", 1);
  alert.addButton("Cancel", 0);
  expectReadable(alert, variant() + " alert");
  EXPECT_FALSE(testsupport::saveSnapshot(alert, "alert-with-fields-" + variant()).empty());
}

TEST_P(TextContrast, ComboBoxPopup) {
  // On screen, so that its popup stays open.
  juce::Component window;
  juce::ComboBox box;
  box.addSectionHeading("Inputs");
  box.addItemList({"HDMI 1", "HDMI 2", "ANALOG", "OPTICAL"}, 1);
  box.setSelectedId(2, juce::dontSendNotification);
  window.setBounds(40, 40, 220, 44);
  window.addAndMakeVisible(box);
  box.setBounds(10, 10, 200, 24);
  window.addToDesktop(0);
  window.setVisible(true);
  expectReadable(box, variant() + " combo box");

  auto& desktop = juce::Desktop::getInstance();
  juce::Array<juce::Component*> before;
  for (int i = 0; i < desktop.getNumComponents(); ++i) before.add(desktop.getComponent(i));
  juce::Component* popup = nullptr;
  box.showPopup();
  testsupport::pumpMessagesUntil([&] {
    for (int i = 0; i < desktop.getNumComponents(); ++i)
      if (!before.contains(desktop.getComponent(i))) popup = desktop.getComponent(i);
    return popup != nullptr;
  });
  ASSERT_NE(popup, nullptr);
  expectReadable(*popup, variant() + " combo box popup");
  juce::PopupMenu::dismissAllActiveMenus();
  testsupport::pumpMessagesUntil([] { return false; }, 50);
}

TEST_P(TextContrast, TableHeaderAndTabBar) {
  juce::TableHeaderComponent header;
  header.addColumn({}, 1, 30);
  header.addColumn("Connector", 2, 120);
  header.addColumn("Channel", 3, 80);
  header.setSize(230, 21);
  expectReadable(header, variant() + " table header");

  // As VOQ Configuration's tabs: white, the front one blue.
  juce::TabbedButtonBar tabs(juce::TabbedButtonBar::TabsAtTop);
  for (const char* name : {"Sound Settings", "Inputs", "Outputs", "Misc"})
    tabs.addTab(name, juce::Colours::white, -1);
  tabs.setCurrentTabIndex(3);
  tabs.setTabBackgroundColour(3, juce::Colour(KESTROVALookAndFeel::accentBlue));
  tabs.setSize(480, 30);
  expectReadable(tabs, variant() + " tab bar");
}

INSTANTIATE_TEST_SUITE_P(LookAndFeels, TextContrast, ::testing::Values(false, true), [](const auto& info) {
  return std::string(info.param ? "Configuration" : "Calibration");
});
