// The main component and the Tuning page layout: the tabs, the preset combo,
// tab changes, the splitter and the minimised pane.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AudioComponent.h"
#include "CALDelegateInternals.h"
#include "CalibrateComponent.h"
#include "CalibrateLayoutComponent.h"
#include "DemoComponent.h"
#include "EQPaneComponent.h"
#include "EQPaneComponentSmall.h"
#include "NORVComponent.h"
#include "SplitterBar.h"
#include "calibration_fixture.h"
#include "registered_page.h"

namespace {

// Records the change types it is told about.
struct RecordingListener : CALDelegate::Listener {
  std::vector<int> changes;
  void delegateChanged(int changeType) override { changes.push_back(changeType); }
};

// Joins id and text, as in "5:Party", so that one comparison covers the ids, the texts and their
// order.
std::vector<juce::String> idTextItemsOf(juce::ComboBox& combo) {
  std::vector<juce::String> items;
  for (int i = 0; i < combo.getNumItems(); ++i)
    items.push_back(juce::String(combo.getItemId(i)) + ":" + combo.getItemText(i));
  return items;
}

// Changes the record only. The combo shows the preset after updatePresetCombo or a mixerChanged
// notification.
void nameAndEnable(MainSettings& main, int preset, const char* name) {
  main.preset_on[preset] = 1;
  std::strncpy(main.preset_name[preset], name, PROJECT_NAME_SIZE - 1);
}

using MainComponentTest = CalibrationApp;

TEST_F(MainComponentTest, ShowsThreeTabsAndKeepsTheDemoAndInCarPagesHidden) {
  start();
  auto& main = mainComponent();
  EXPECT_EQ(main.getTabNames(), juce::StringArray({"Measurement", "Tuning", "Testing"}));
  EXPECT_EQ(main.getCurrentTabIndex(), 0);
  EXPECT_EQ(main.getTabbedButtonBar().getThickness(), 30);
  EXPECT_TRUE(main.getPresetCombo().isVisible());
  // The combo is placed from the right edge, so its x follows the width of the component.
  EXPECT_EQ(main.getPresetCombo().getBounds(), juce::Rectangle<int>(main.getWidth() - 745, 3, 240, 24));
  int hidden = 0;
  for (auto* child : main.getChildren())
    if (!child->isVisible() && child->getName() != "") ++hidden;
  EXPECT_EQ(hidden, 4);  // the confidential and volume labels, the volume slider, the send button
  ASSERT_NE(delegate().demoComponent, nullptr);
  ASSERT_NE(delegate().norvComponent, nullptr);
  // No parent means that the page exists and is registered with the delegate but was not put into
  // the tabs.
  EXPECT_EQ(registeredPageIn<DemoComponent>(delegate().demoComponent).getParentComponent(), nullptr);
  EXPECT_EQ(registeredPageIn<NORVComponent>(delegate().norvComponent).getParentComponent(), nullptr);
}

TEST_F(MainComponentTest, ThePresetComboOffersTheEnabledPresetsByTheirIds) {
  start();
  auto& main = mainComponent();
  auto& working = internals(delegate()).workingState.main;
  EXPECT_EQ(idTextItemsOf(main.getPresetCombo()),
            (std::vector<juce::String>{"1:Default DSP Config", "12:Edit Presets...", "13:Copy Presets..."}));

  nameAndEnable(working, 0, "Night");
  nameAndEnable(working, 3, "Party");
  working.preset = 3;
  main.updatePresetCombo();
  // A preset's id is its index plus two, whichever others are enabled: preset 3 is id 5 although
  // it is second among the presets. Edit and Copy keep 12 and 13.
  EXPECT_EQ(idTextItemsOf(main.getPresetCombo()),
            (std::vector<juce::String>{"1:Default DSP Config", "2:Night", "5:Party", "12:Edit Presets...",
                                       "13:Copy Presets..."}));
  EXPECT_EQ(main.getPresetCombo().getSelectedId(), 5);

  // Preset 1 would be id 3, which is not in the list; a ComboBox reports 0 when nothing is
  // selected.
  working.preset = 1;  // switched off: nothing selected
  main.updatePresetCombo();
  EXPECT_EQ(main.getPresetCombo().getSelectedId(), 0);
  working.preset = -1;
  main.updatePresetCombo();
  EXPECT_EQ(main.getPresetCombo().getSelectedId(), 1);
}

TEST_F(MainComponentTest, ThePresetComboIsDisabledDuringTheComparisonUnlessLocked) {
  start();
  auto& main = mainComponent();
  struct Case {
    bool comparison;
    int lock;
    bool enabled;
  };
  // Of the four combinations only a comparison without the lock disables the combo.
  for (const Case& c :
       {Case{false, 0, true}, Case{true, 0, false}, Case{true, 1, true}, Case{false, 1, true}}) {
    internals(delegate()).comparisonActive = c.comparison;
    internals(delegate()).workingState.main.lock = c.lock;
    main.updatePresetCombo();
    EXPECT_EQ(main.getPresetCombo().isEnabled(), c.enabled) << c.comparison << " " << c.lock;
  }
}

// A project opened or a mixer command announces the mixer record; the combo
// then shows the presets of the new record.
TEST_F(MainComponentTest, RefillsThePresetComboWhenTheMixerRecordChanges) {
  start();
  nameAndEnable(internals(delegate()).workingState.main, 2, "Cinema");
  // The combo is not refreshed directly here, so the new entry can only come from the
  // notification.
  delegate().notifyListeners(CALDelegate::mixerChanged);
  // The three fixed entries and the one enabled preset, which follows the main configuration.
  EXPECT_EQ(mainComponent().getPresetCombo().getNumItems(), 4);
  EXPECT_EQ(mainComponent().getPresetCombo().getItemText(1), "Cinema");
}

// Choosing a preset switches the live mixer record between the main
// configuration and the presets, keeping the edits of the one left.
TEST_F(MainComponentTest, ChoosingPresetsSwapsTheMixerRecords) {
  start();
  auto& program = programState();
  auto& working = internals(delegate()).workingState;
  nameAndEnable(working.main, 0, "Night");
  nameAndEnable(working.main, 1, "Party");
  // -1 stands for the main configuration and must be set in both copies before the first choice,
  // since the switch saves the outgoing record according to what is active.
  program.live.main.preset = working.main.preset = -1;
  // Each record gets its own trim, so every later check can tell which record a value came from.
  program.live.dsp.gain_trim[0] = -1.0f;  // the main configuration
  program.live.presets[0].gain_trim[0] = -2.0f;
  program.live.presets[1].gain_trim[0] = -3.0f;
  auto& combo = mainComponent().getPresetCombo();
  mainComponent().updatePresetCombo();
  // The synchronous notification finishes the swap before setSelectedId returns, so the checks can
  // follow at once.
  const auto choose = [&](int id) { combo.setSelectedId(id, juce::sendNotificationSync); };

  choose(MainComponent::firstPresetItem);  // preset 0
  EXPECT_EQ(program.live.main.preset, 0);
  EXPECT_EQ(working.main.preset, 0);
  EXPECT_EQ(program.live.dsp.gain_trim[0], -2.0f);
  EXPECT_EQ(working.dsp.gain_trim[0], -2.0f);
  // The main configuration is parked here while a preset occupies the live mixer record.
  EXPECT_EQ(program.mainConfiguration.gain_trim[0], -1.0f);

  // Written to the live record alone. Leaving preset 0 must carry it into that preset's own slot,
  // replacing -2.0.
  program.live.dsp.gain_trim[0] = -2.5f;  // edited while preset 0 is active
  choose(MainComponent::firstPresetItem + 1);
  EXPECT_EQ(program.live.presets[0].gain_trim[0], -2.5f);
  EXPECT_EQ(program.live.dsp.gain_trim[0], -3.0f);
  // Going from one preset to another must not overwrite the parked main configuration with preset
  // values.
  EXPECT_EQ(program.mainConfiguration.gain_trim[0], -1.0f);

  choose(MainComponent::mainConfigurationItem);
  EXPECT_EQ(program.live.main.preset, -1);
  EXPECT_EQ(program.live.dsp.gain_trim[0], -1.0f);
  EXPECT_EQ(working.dsp.gain_trim[0], -1.0f);
  EXPECT_EQ(program.live.presets[1].gain_trim[0], -3.0f);
  EXPECT_EQ(program.mainConfiguration.gain_trim[0], -1.0f);
}

TEST_F(MainComponentTest, TabChangesRecolourTheTabsAndNotifyAnalysisChanges) {
  start();
  auto& main = mainComponent();
  RecordingListener listener;
  delegate().addListener(&listener);
  // The first tab is current at the start, so this order makes each step a real change.
  for (int tab : {1, 2, 0}) {
    SCOPED_TRACE(tab);
    listener.changes.clear();
    main.setCurrentTabIndex(tab);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(main.getTabBackgroundColour(i).getARGB(), i == tab ? 0xff63a8ffu : 0xffffffffu);
    // The Measurement page commits its name editors (positions and names),
    // then every listener hears of the tab change.
    EXPECT_EQ(listener.changes,
              (std::vector<int>{CALDelegate::positionsChanged, CALDelegate::analysisChanged}));
  }
  // The listener is a local object and must be unregistered before it goes out of scope.
  delegate().removeListener(&listener);
}

TEST_F(MainComponentTest, TheSplitterSwitchesTheMixerPaneBetweenFullAndMinimised) {
  start();
  auto& main = mainComponent();
  main.setCurrentTabIndex(1);
  auto& tuning = main.getTuningPage();
  // A fixed size makes the widths below computable: pane, splitter of 5 pixels and analysis add up
  // to 1300.
  tuning.setSize(1300, 700);
  const int full = tuning.fullPaneWidth();
  EXPECT_EQ(tuning.getPaneTabs().getWidth(), full);
  EXPECT_EQ(tuning.getAnalysis().getWidth(), 1300 - 5 - full);
  // A bar of zero thickness hides the tab buttons; the splitter switches between the two pages
  // instead.
  EXPECT_EQ(tuning.getPaneTabs().getTabbedButtonBar().getThickness(), 0);

  tuning.getSplitter().triggerClick();
  // triggerClick only posts the click, so the message loop has to run before the new layout can be
  // checked.
  juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
  EXPECT_TRUE(tuning.isMinimised());
  EXPECT_EQ(tuning.getPaneTabs().getWidth(), 144);
  // Page 1 holds the minimised pane and page 0 the full one.
  EXPECT_EQ(tuning.getPaneTabs().getCurrentTabIndex(), 1);
  EXPECT_EQ(tuning.getAnalysis().getWidth(), 1300 - 5 - 144);

  tuning.getSplitter().triggerClick();
  juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
  EXPECT_FALSE(tuning.isMinimised());
  EXPECT_EQ(tuning.getPaneTabs().getWidth(), full);
  EXPECT_EQ(tuning.getPaneTabs().getCurrentTabIndex(), 0);
}

TEST(SmallMixerPane, ShowsFiveTogglesAndHidesBassManagementForTheTwoOutputModel) {
  for (int softwareType : {2000, 8000}) {
    SCOPED_TRACE(softwareType);
    CALDelegate delegate;
    // Model and switches are set before the pane is built, so the checks cover what its
    // constructor makes of them.
    internals(delegate).workingState.format.software_type = softwareType;
    internals(delegate).workingState.dsp.apply_eq = 1;
    internals(delegate).workingState.dsp.apply_kestrova = 1;
    EQPaneComponentSmall pane(delegate);
    const char* texts[] = {"Gain/Delay", "Equalizer", "BMGT & Crossovers", "Tone Control", "Kestrova"};
    for (int i = 0; i < EQPaneComponentSmall::toggleCount; ++i) {
      auto& toggle = pane.getToggle(static_cast<EQPaneComponentSmall::Toggle>(i));
      EXPECT_EQ(toggle.getButtonText(), texts[i]);
      const bool movedUp = softwareType == 2000 && i == EQPaneComponentSmall::toneControlToggle;
      // For model 2000 Tone Control takes the row of the hidden bass management toggle, y = 48
      // instead of 72. The other toggles keep 24 times their index, so the last stays at 96.
      EXPECT_EQ(toggle.getBounds(), juce::Rectangle<int>(0, 24 * (movedUp ? 2 : i), 144, 24));
      EXPECT_EQ(toggle.isVisible(),
                !(softwareType == 2000 && i == EQPaneComponentSmall::bassManagementToggle));
      // Toggles 1 and 4 mirror the two switches set above; the rest are expected off.
      EXPECT_EQ(toggle.getToggleState(), i == 1 || i == 4);
    }
    EXPECT_TRUE(pane.isEnabled());
  }
}

}  // namespace
