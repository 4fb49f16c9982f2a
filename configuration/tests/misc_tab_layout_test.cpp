// The Misc tab's form for each model code and hardware revision, connected
// to a box of that kind.

#include "VOQChannelMapTable.h"
#include "VOQControlsComponent.h"
#include "tab_test_support.h"

using tabtest::child;

namespace {

struct LayoutCase {
  int model;
  int revision;
  int roomsShown;           // rooms whose five elements are visible
  bool compact;             // the shortened form without input settings
  const char* modelText;    // Info: model and revision
  const char* placeholder;  // network name shown while empty
  int channelMapRows;
};

std::string caseName(const ::testing::TestParamInfo<LayoutCase>& info) {
  return std::to_string(info.param.model) + "revision" + std::to_string(info.param.revision);
}

const LayoutCase layoutCases[] = {
    {577, 0, 0, false, "VOQ02A prototype", "VOQ 2", 2},
    {577, 1, 0, false, "VOQ02A MK2", "VOQ 2", 2},
    {577, 2, 0, false, "VOQ02A MK3", "VOQ 2", 2},
    {1089, 0, 2, false, "VOQ04A prototype", "VOQ 4", 4},
    {1089, 1, 2, false, "VOQ04A MK2", "VOQ 4", 4},
    {1089, 2, 2, false, "VOQ04A MK3", "VOQ 4", 4},
    {2113, 0, 4, false, "VOQ08A prototype", "VOQ 8", 8},
    {2113, 1, 4, false, "VOQ08A MK2", "VOQ 8", 8},
    {2113, 2, 4, false, "VOQ08A MK3", "VOQ 8", 8},
    {4096, 0, 4, true, "Zumatic prototype", "VOQ 16", 16},
    {4096, 1, 4, true, "Zumatic MK2", "VOQ 16", 16},
    {4096, 2, 4, true, "Zumatic MK3", "VOQ 16", 16},
    {4161, 0, 4, false, "VOQ16A prototype", "VOQ 16", 16},
    {4161, 1, 4, false, "VOQ16A MK2", "VOQ 16", 16},
    {4161, 2, 4, false, "VOQ16A MK3", "VOQ 16", 16},
};

class MiscTabLayout : public ConfigurationApp, public ::testing::WithParamInterface<LayoutCase> {
 protected:
  juce::Rectangle<int> bounds(const juce::String& name, int nth = 0) {
    return child<juce::Component>(misc(), name, nth).getBounds();
  }
  bool visible(const juce::String& name, int nth = 0) {
    return child<juce::Component>(misc(), name, nth).isVisible();
  }
  int y(const juce::String& name, int nth = 0) { return bounds(name, nth).getY(); }
  VOQControlsComponent& misc() { return mainComponent().misc(); }

  void checkForm() {
    const auto& c = GetParam();
    const bool mk3 = c.revision >= 2;

    // Rooms, sub gain and channel map by model.
    EXPECT_EQ(visible("group rooms"), c.roomsShown > 0);
    for (int k = 0; k < 4; ++k)
      for (const char* element :
           {"textEditorRoom1", "label room gain", "slider room gain", "room mute toggle button", "label rom"})
        EXPECT_EQ(visible(element, k), k < c.roomsShown) << element << " of room " << k + 1;
    EXPECT_EQ(visible("label adhoc sub"), c.model != 577);
    EXPECT_EQ(visible("slider adhoc sub"), c.model != 577);
    EXPECT_EQ(visible("Channel Map"), c.model != 577);
    EXPECT_EQ(visible("channel map"), c.model != 577);

    // The Output Digital row only on MK3, never in the compact form.
    EXPECT_EQ(visible("label", 1), mk3 && !c.compact);
    EXPECT_EQ(visible("comboBox"), mk3 && !c.compact);
    EXPECT_EQ(child<juce::ComboBox>(misc(), "comboBoxPhonoType").getNumItems(), mk3 ? 4 : 2);

    // Rows that the compact form hides or moves.
    for (const char* name :
         {"labelPhonoType", "comboBoxPhonoType", "labelAnalogFilter", "Analog Filter", "labelUSBAudioClass",
          "comboBoxUSBAudioClass", "labelOutputLineLevel", "comboBoxOutputLineLevel", "labelNetworkName",
          "textEditorDLNAName", "labelVersionNMR", "textVersionNMR", "labelIPAddress", "textIPAddress",
          "labelMacAddress", "textMACAddress"})
      EXPECT_EQ(visible(name), !c.compact) << name;
    EXPECT_EQ(visible("toggleButton", 0), !c.compact);  // Volume Lock

    const std::pair<const char*, const char*> movedRows[] = {
        {"labelDisplaySleep", "toggleButtonDisplaySleep"},
        {"labelDisplayBrightness", "sliderBrightness"},
        {"labelStandbyLED", "sliderStandbyLED"},
        {"labelRemotePairing", "toggleButtonRemotePairing"},
        {"labelRemoteID", "textEditorRemoteID"},
        {"labelLockSettings", "toggleButtonLockSettings"}};
    const int fullRowY[] = {334, 361, 389, 417, 445, 474};
    for (size_t i = 0; i < std::size(movedRows); ++i) {
      const int expected = c.compact ? 165 + 28 * static_cast<int>(i) : fullRowY[i];
      EXPECT_EQ(bounds(movedRows[i].first), juce::Rectangle<int>(20, expected, 156, 24))
          << movedRows[i].first;
      EXPECT_EQ(bounds(movedRows[i].second), juce::Rectangle<int>(184, expected, 176, 24))
          << movedRows[i].second;
    }
    EXPECT_EQ(y("label", 0), c.compact ? 333 : 499);  // Forget Changes
    EXPECT_EQ(y("toggleButton", 1), c.compact ? 333 : 499);
    EXPECT_EQ(bounds("groupSetup"), juce::Rectangle<int>(8, 148, 364, c.compact ? 224 : 380));
    EXPECT_EQ(bounds("group adhoc"), juce::Rectangle<int>(8, c.compact ? 377 : 532, 364, 124));
    EXPECT_EQ(bounds("label adhoc balance"), juce::Rectangle<int>(24, c.compact ? 412 : 567, 120, 24));
    EXPECT_EQ(bounds("slider adhoc balance"), juce::Rectangle<int>(148, c.compact ? 412 : 567, 212, 24));
    EXPECT_EQ(bounds("slider adhoc sub"), juce::Rectangle<int>(148, c.compact ? 447 : 604, 212, 24));
    EXPECT_EQ(bounds("groupInfo"), juce::Rectangle<int>(760, 432, 260, c.compact ? 145 : 224));

    // Before MK3 the rows below Phono Type stand 35 pixels apart.
    if (!c.compact) {
      const int rowY[] = {mk3 ? 193 : 200, mk3 ? 221 : 235, mk3 ? 249 : 270};
      const std::pair<const char*, const char*> rows[] = {
          {"labelAnalogFilter", "Analog Filter"},
          {"labelUSBAudioClass", "comboBoxUSBAudioClass"},
          {"labelOutputLineLevel", "comboBoxOutputLineLevel"}};
      for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(bounds(rows[i].first), juce::Rectangle<int>(20, rowY[i], 156, 24)) << rows[i].first;
        EXPECT_EQ(bounds(rows[i].second), juce::Rectangle<int>(184, rowY[i], 176, 24)) << rows[i].second;
      }
      if (mk3) {
        EXPECT_EQ(bounds("comboBox"), juce::Rectangle<int>(184, 277, 176, 24));
      }
    }

    // Fixed places.
    EXPECT_EQ(bounds("groupControls"), juce::Rectangle<int>(8, 4, 364, 140));
    EXPECT_EQ(bounds("Clarity Map"), juce::Rectangle<int>(380, 4, 372, 424));
    EXPECT_EQ(bounds("group rooms"), juce::Rectangle<int>(380, 432, 372, 224));
    EXPECT_EQ(bounds("Channel Map"), juce::Rectangle<int>(760, 4, 260, 424));
    EXPECT_EQ(bounds("channel map"), juce::Rectangle<int>(776, 24, 230, 392));
    EXPECT_EQ(bounds("sliderVolume"), juce::Rectangle<int>(84, 90, 276, 24));
    EXPECT_EQ(bounds("labelVolume"), juce::Rectangle<int>(24, 89, 60, 24));
    EXPECT_EQ(bounds("toggleButtonMute"), juce::Rectangle<int>(84, 112, 60, 24));
    EXPECT_EQ(bounds("slider reverb time 4"), juce::Rectangle<int>(520, 381, 212, 24));
    EXPECT_EQ(bounds("label band 3"), juce::Rectangle<int>(400, 225, 120, 24));
    EXPECT_EQ(bounds("slider room gain", 3), juce::Rectangle<int>(508, 616, 232, 24));
    EXPECT_EQ(bounds("labelModel"), juce::Rectangle<int>(764, 452, 100, 24));
    EXPECT_EQ(bounds("textMACAddress"), juce::Rectangle<int>(872, 620, 130, 24));
  }
};

}  // namespace

TEST_P(MiscTabLayout, FollowsTheModelAndTheHardwareRevision) {
  const auto& c = GetParam();
  auto persona = sim::defaultPersona(static_cast<uint16_t>(c.model));
  persona.hardwareRevision = static_cast<uint8_t>(c.revision);
  box.setPersona(persona);
  start();
  ASSERT_TRUE(state().connected());
  mainComponent().setCurrentTabIndex(VOQMainComponent::miscIndex);

  checkForm();
  // Laying out again (a resized window) gives the same form.
  window().setSize(window().getWidth() - 50, window().getHeight() - 20);
  checkForm();

  EXPECT_EQ(child<juce::Label>(misc(), "textModel").getText(), c.modelText);
  EXPECT_EQ(child<juce::TextEditor>(misc(), "textEditorDLNAName").getTextToShowWhenEmpty(), c.placeholder);
  EXPECT_EQ(child<juce::TextEditor>(misc(), "textEditorRemoteID").getTextToShowWhenEmpty(), "0");
  auto& table = child<VOQChannelMapTable>(misc(), "channel map");
  EXPECT_EQ(table.getNumRows(), c.channelMapRows);
  // The table ends below its last row: header plus rows.
  EXPECT_EQ(table.getTable().getHeight(), 21 + c.channelMapRows * table.getTable().getRowHeight());
}

INSTANTIATE_TEST_SUITE_P(Models, MiscTabLayout, ::testing::ValuesIn(layoutCases), caseName);

// A model code the program does not know (the box cannot report one, but
// the records may hold one) hides nothing for a model and shows no
// network-name placeholder.
TEST_F(ConfigurationApp, MiscTabOfAnUnknownModelHidesNothingForTheModel) {
  start();
  state().currentVersion.model_code = 4097;
  VOQControlsComponent misc(delegate());
  misc.setSize(1100, 700);
  EXPECT_EQ(child<juce::TextEditor>(misc, "textEditorDLNAName").getTextToShowWhenEmpty(), "");
  for (const char* name : {"group rooms", "Channel Map", "slider adhoc sub", "comboBox", "textVersionNMR"})
    EXPECT_TRUE(child<juce::Component>(misc, name).isVisible()) << name;
  EXPECT_TRUE(child<juce::Component>(misc, "label rom", 3).isVisible());
  EXPECT_EQ(child<VOQChannelMapTable>(misc, "channel map").getNumRows(), 2);
  EXPECT_EQ(child<juce::Label>(misc, "textModel").getText(), "UNKNOWN MK3");
  state().currentVersion.model_code = VOQ_MODEL_VOQ08A;
}
