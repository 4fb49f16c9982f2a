// The Inputs tab: one row per input entry; every edit sends the entry.

#include "VOQInputsComponent.h"
#include "VOQSoundSettingsComponent.h"
#include "tab_test_support.h"

using tabtest::child;
using tabtest::childOfType;

namespace {

// Counts the logged writes to one address whose first payload byte is the input number. The group
// and index are tested first, so payload[0] is read only for a matching write, and each such write
// must carry at least one byte.
int writesTo(const sim::Box& box, int group, int index, uint8_t input) {
  int n = 0;
  for (const auto& w : box.writeLog()) n += w.group == group && w.index == index && w.payload[0] == input;
  return n;
}

class InputsTab : public ConfigurationApp {
 protected:
  void startConnected() { startConnectedOn(VOQMainComponent::inputsIndex); }
  VOQInputsComponent& tab() { return mainComponent().inputs(); }
  // Throws instead of returning null: gtest's ASSERT macros need a void function, so EXPECT_NE
  // records which cell is missing and the exception then ends the test. The reference points into
  // a live cell of the table.
  template <typename T>
  T& editor(int columnId, int row) {
    auto* cell = tab().getTable().getCellComponent(columnId, row);
    EXPECT_NE(cell, nullptr) << "no cell in column " << columnId << ", row " << row;
    if (!cell) throw std::runtime_error("missing cell");
    auto* typed = childOfType<T>(*cell);
    if (!typed) throw std::runtime_error("missing editor");
    return *typed;
  }
  juce::ComboBox& combo(int columnId, int row) { return editor<juce::ComboBox>(columnId, row); }
  // Reads the program's own record, not the tab's copy, so a test sees whether an edit got through
  // the delegate.
  const voq_input& stored(int row) { return state().currentInputs.inputs[row]; }
};

}  // namespace

TEST_F(InputsTab, SixteenRowsOfEightFixedColumns) {
  startConnected();
  EXPECT_EQ(tab().getNumRows(), 16);
  auto& header = tab().getTable().getHeader();
  const struct {
    int id;
    const char* title;
    int width;
  } columns[] = {{1, "", 30},       {2, "Hide", 36},        {3, "Name", 160},
                 {4, "Input", 230}, {5, "HDMI Output", 88}, {6, "Preset", 170},
                 {7, "Delay", 200}, {8, "Gain", 200}};
  ASSERT_EQ(header.getNumColumns(true), 8);
  for (const auto& c : columns) {
    EXPECT_EQ(header.getColumnName(c.id), c.title);
    EXPECT_EQ(header.getColumnWidth(c.id), c.width);
  }
  EXPECT_EQ(tab().getTable().getRowHeight(), 28);
  EXPECT_EQ(tab().getTable().getHeaderHeight(), 21);
  EXPECT_EQ(tab().getTable().getBounds(),
            tab().getLocalBounds().withTrimmedLeft(4).withTrimmedRight(4).withTrimmedTop(4));
}

TEST_F(InputsTab, HideSendsTheEntryAndDisablesItsRow) {
  startConnected();
  tabtest::click(editor<juce::ToggleButton>(VOQInputsComponent::hideColumn, 0));
  EXPECT_EQ(stored(0).hide, 1);
  EXPECT_EQ(box.value(3, 3, {0}), std::vector<uint8_t>{1});
  // The whole entry goes out for input 0, nothing else.
  for (const auto& w : tabtest::writes(box)) {
    EXPECT_EQ(w.group, 3);
    EXPECT_EQ(w.payload[0], 0);
  }
  // The hide column is not in this list, because its button must keep working for the second click
  // below to bring the row back.
  const int editable[] = {VOQInputsComponent::nameColumn,       VOQInputsComponent::inputColumn,
                          VOQInputsComponent::hdmiOutputColumn, VOQInputsComponent::presetColumn,
                          VOQInputsComponent::delayColumn,      VOQInputsComponent::gainColumn};
  for (int column : editable) {
    auto* cell = tab().getTable().getCellComponent(column, 0);
    ASSERT_NE(cell, nullptr);
    // Child 0 is the editor inside the cell. Component::isEnabled also answers false when a parent
    // is disabled, so this holds whether the editor or the whole cell was disabled.
    EXPECT_FALSE(cell->getChildComponent(0)->isEnabled()) << "column " << column;
  }
  tabtest::click(editor<juce::ToggleButton>(VOQInputsComponent::hideColumn, 0));
  EXPECT_EQ(stored(0).hide, 0);
  for (int column : editable)
    EXPECT_TRUE(tab().getTable().getCellComponent(column, 0)->getChildComponent(0)->isEnabled()) << column;
}

TEST_F(InputsTab, NamesAreCutAndMadeLegal) {
  startConnected();
  auto& name = editor<juce::Label>(VOQInputsComponent::nameColumn, 3);
  widgettest::typeInto(name, "tv room");
  EXPECT_EQ(name.getText(), "TV ROOM");
  EXPECT_STREQ(stored(3).name, "TV ROOM");
  // 17 characters are typed and 14 kept: underscores become spaces, letters become capitals, and
  // "living" is cut to "LIV".
  widgettest::typeInto(name, "dvd_player_living");
  EXPECT_EQ(name.getText(), "DVD PLAYER LIV");
  EXPECT_STREQ(stored(3).name, "DVD PLAYER LIV");
  const auto onBox = box.value(3, 0, {3});
  // c_str() ends the comparison at the first zero byte, so any padding the box keeps after the
  // name does not matter.
  EXPECT_EQ(std::string(onBox.begin(), onBox.end()).c_str(), std::string("DVD PLAYER LIV"));
}

TEST_F(InputsTab, AnHdmiSourcePlaysOnItsOwnConnector) {
  startConnected();
  auto& source = combo(VOQInputsComponent::inputColumn, 0);
  ASSERT_EQ(source.getNumItems(), 20);
  EXPECT_EQ(source.getItemText(15), "HDMI 3 - 2 Channel (Stereo)");
  // Item ids are the stored value plus one, since JUCE keeps id 0 for "nothing selected": the item
  // at index 15 has id 16 and is stored as physical 15.
  tabtest::choose(source, 16);
  EXPECT_EQ(stored(0).physical, 15);
  auto& output = combo(VOQInputsComponent::hdmiOutputColumn, 0);
  EXPECT_EQ(output.getText(), "HDMI 3");
  EXPECT_FALSE(output.isEnabled());
  EXPECT_EQ(stored(0).hdmi_show, 0);

  tabtest::choose(source, 7);  // USB
  EXPECT_EQ(stored(0).physical, 6);
  EXPECT_EQ(output.getText(), "OFF");
  EXPECT_TRUE(output.isEnabled());
  tabtest::choose(output, 3);
  EXPECT_EQ(stored(0).hdmi_show, 2);
  EXPECT_EQ(box.value(3, 4, {0}), std::vector<uint8_t>{2});
}

TEST_F(InputsTab, HiddenPresetsAreLeftOutExceptWhereARowShowsOne) {
  startConnected();
  // Id 3 is preset index 2, the one hidden below. Row 1 must start on another preset, or its list
  // would keep this one too.
  tabtest::choose(combo(VOQInputsComponent::presetColumn, 0), 3);
  ASSERT_EQ(stored(0).preset, 2);
  // Hidden in the Sound Settings tab.
  tabtest::click(
      child<juce::ToggleButton>(mainComponent().soundSettings().presetControls().column(2), "Hide"));
  ASSERT_EQ(state().currentPresets.presets[2].hide, 1);

  auto& own = combo(VOQInputsComponent::presetColumn, 0);
  EXPECT_EQ(own.getSelectedId(), 3);
  EXPECT_EQ(own.getText(), "IMMERSIVE");
  // Red marks a selection that is hidden elsewhere; the row keeps it listed so that its current
  // preset can still be read.
  EXPECT_EQ(own.findColour(juce::ComboBox::textColourId), juce::Colour(0xffff0000));
  auto& other = combo(VOQInputsComponent::presetColumn, 1);
  EXPECT_FALSE(tabtest::itemTexts(other).contains("IMMERSIVE"));
  EXPECT_NE(other.findColour(juce::ComboBox::textColourId), juce::Colour(0xffff0000));
}

TEST_F(InputsTab, RefreshesOnlyWhenSomethingShownChanged) {
  startConnected();
  auto& delay = editor<juce::Slider>(VOQInputsComponent::delayColumn, 0);
  // Without a notification the slider changes alone, and neither the record nor the box learns of
  // it. The 99 therefore survives until the tab refreshes its cells.
  delay.setValue(99, juce::dontSendNotification);  // stands for a stale cell

  voq_presets presets = state().currentPresets;
  // A preset's gain is not shown in this tab, so the update must leave the cells alone and the 99
  // stays.
  presets.presets[0].gain_dB += 1.0f;
  tab().update(state().currentInputs, presets);
  EXPECT_EQ(delay.getValue(), 99.0);

  // Preset names fill the lists of this tab, so one new name refreshes the cells, and the delay in
  // row 0 falls back to the record's value with them.
  std::strcpy(presets.presets[0].name, "STRAIGHT 2");
  tab().update(state().currentInputs, presets);
  EXPECT_EQ(delay.getValue(), stored(0).delay_ms);
  EXPECT_TRUE(tabtest::itemTexts(combo(VOQInputsComponent::presetColumn, 1)).contains("STRAIGHT 2"));
}

TEST_F(InputsTab, DelayDragSendsTheEntryOncePerStep) {
  startConnected();
  tabtest::dragThrough(editor<juce::Slider>(VOQInputsComponent::delayColumn, 4), {1, 2, 3, 4, 5});
  EXPECT_EQ(writesTo(box, 3, 1, 4), 5);
  EXPECT_FLOAT_EQ(stored(4).delay_ms, 5.0f);
  EXPECT_EQ(box.value(3, 1, {4}), std::vector<uint8_t>{5});

  auto& gain = editor<juce::Slider>(VOQInputsComponent::gainColumn, 4);
  EXPECT_EQ(gain.getMinimum(), -10.0);
  EXPECT_EQ(gain.getMaximum(), 20.0);
  EXPECT_EQ(gain.getInterval(), 0.5);
  tabtest::typeValue(gain, "6.5");
  EXPECT_FLOAT_EQ(stored(4).gain_dB, 6.5f);
}

// Entries at or above the record's count exist only in the tab: the
// delegate refuses them, and the next refresh puts the program's values back.
TEST_F(InputsTab, RowsBeyondTheInputCountChangeOnlyTheTabsCopy) {
  startConnected();
  state().currentInputs.num_inputs = 12;
  mainComponent().updateInputs();
  EXPECT_EQ(tab().getNumRows(), 16);
  // With a count of 12 the valid indexes are 0 to 11, so row 12 is the first one refused.
  auto& hide = editor<juce::ToggleButton>(VOQInputsComponent::hideColumn, 12);
  const bool before = hide.getToggleState();
  testing::internal::CaptureStderr();
  tabtest::click(hide);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: invalid input index (12 >= 12)\n");
  EXPECT_NE(hide.getToggleState(), before);
  // The button flipped but the record did not: the tab's copy and the program's now differ.
  EXPECT_EQ(stored(12).hide != 0, before);
  EXPECT_TRUE(box.writeLog().empty());

  state().currentInputs.inputs[0].gain_dB = 1.0f;  // any change makes the tab take the records
  mainComponent().updateInputs();
  EXPECT_EQ(editor<juce::ToggleButton>(VOQInputsComponent::hideColumn, 12).getToggleState(), before);
}

TEST_F(ConfigurationApp, OfflineInputEditsChangeTheRecordAndSendNothing) {
  startOffline("VOQ 8");
  // The box is made reachable only after the offline start, so a request sent by the edits would
  // arrive and be logged. Clearing the logs next makes the final check cover the edits alone.
  box.setPresence(sim::Presence::Application);
  box.clearLogs();
  mainComponent().setCurrentTabIndex(VOQMainComponent::inputsIndex);
  auto& table = mainComponent().inputs().getTable();
  auto* nameCell = table.getCellComponent(VOQInputsComponent::nameColumn, 1);
  ASSERT_NE(nameCell, nullptr);
  widgettest::typeInto(*childOfType<juce::Label>(*nameCell), "turntable");
  auto* presetCell = table.getCellComponent(VOQInputsComponent::presetColumn, 1);
  tabtest::choose(*childOfType<juce::ComboBox>(*presetCell), 4);
  EXPECT_STREQ(state().currentInputs.inputs[1].name, "TURNTABLE");
  EXPECT_EQ(state().currentInputs.inputs[1].preset, 3);
  EXPECT_TRUE(box.requestLog().empty());
}
