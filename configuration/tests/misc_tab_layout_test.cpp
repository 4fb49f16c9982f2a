// The Misc tab's form for each model code and hardware revision, connected
// to a box of that kind.

#include <functional>

#include "MainWindow.h"
#include "VOQControlsComponent.h"
#include "VOQModelInfo.h"
#include "tab_test_support.h"

namespace {

// Holds what differs between the cases and can't be worked out from the other fields. Positions
// are not stored here: checkForm picks them from compact and revision, so a new model needs only
// its rows in layoutCases unless it brings a new form.
struct LayoutCase {
  int model;
  // Goes from 0 to 2 in the table, shown as prototype, MK2 and MK3 in modelText. checkForm treats
  // 2 and above as MK3.
  int revision;
  int roomsShown;           // rooms whose five elements are visible
  bool compact;             // the shortened form without input settings
  const char* modelText;    // Info: model and revision
  const char* placeholder;  // network name shown while empty
  int channelMapRows;
};

// GoogleTest needs a unique name for each case, made only of letters, digits and underscores.
// modelText would fail because of its spaces, so the name joins the numbers: {577, 1} becomes
// "577revision1".
std::string caseName(const ::testing::TestParamInfo<LayoutCase>& info) {
  return std::to_string(info.param.model) + "revision" + std::to_string(info.param.revision);
}

// Each model code appears with revisions 0, 1 and 2. Codes 4096 and 4161 share the placeholder and
// the 16 channel rows, but only 4096 has the compact form, so neither of those values can tell the
// two forms apart.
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
  VOQControlsComponent& misc() { return mainComponent().misc(); }
  // A child's bounds in the tab's coordinates.
  juce::Rectangle<int> bounds(juce::Component& c) { return misc().getLocalArea(&c, c.getLocalBounds()); }

  // Compares the live components with the current parameter and changes nothing, so the test can
  // call it again after a resize. isVisible reads a component's own flag and ignores its parents,
  // which is why groups and the elements inside them are checked separately.
  void checkForm() {
    const auto& c = GetParam();
    const bool mk3 = c.revision >= 2;
    auto& setup = misc().setup();
    auto& info = misc().info();

    // Rooms, sub gain and channel map by model.
    EXPECT_EQ(misc().rooms().isVisible(), c.roomsShown > 0);
    // Rooms count from 0 here and from 1 in the message. With roomsShown 2, k = 0 and 1 must be
    // visible and k = 2 and 3 hidden; with 0, all four are hidden along with their group.
    for (int k = 0; k < 4; ++k)
      for (auto* element : misc().rooms().room(k).children())
        EXPECT_EQ(element->isVisible(), k < c.roomsShown) << "room " << k + 1;
    // Model 577 loses only the sub gain pair of this group. The balance row stays, and its place
    // is checked below for every model.
    EXPECT_EQ(misc().adhoc().subGainCaption().isVisible(), c.model != 577);
    EXPECT_EQ(misc().adhoc().subGainSlider().isVisible(), c.model != 577);
    EXPECT_EQ(misc().channelMapGroup().isVisible(), c.model != 577);
    EXPECT_EQ(misc().channelMap().isVisible(), c.model != 577);

    // The Output Digital row only on MK3, never in the compact form.
    EXPECT_EQ(setup.caption(VOQSetupGroup::outputDigital).isVisible(), mk3 && !c.compact);
    EXPECT_EQ(setup.control(VOQSetupGroup::outputDigital).isVisible(), mk3 && !c.compact);
    // The number of entries follows the revision alone. Model 4096 at revision 2 must still hold
    // four entries, although its compact form hides the row.
    EXPECT_EQ(setup.control<juce::ComboBox>(VOQSetupGroup::phonoType).getNumItems(), mk3 ? 4 : 2);

    // Rows that the compact form hides or moves.
    for (auto row : {VOQSetupGroup::phonoType, VOQSetupGroup::analogFilter, VOQSetupGroup::usbAudioClass,
                     VOQSetupGroup::lineLevel, VOQSetupGroup::networkName}) {
      EXPECT_EQ(setup.caption(row).isVisible(), !c.compact) << "setup row " << row;
      EXPECT_EQ(setup.control(row).isVisible(), !c.compact) << "setup row " << row;
    }
    for (auto item :
         {VOQInfoGroup::networkModuleVersion, VOQInfoGroup::ipAddress, VOQInfoGroup::macAddress}) {
      EXPECT_EQ(info.caption(item).isVisible(), !c.compact) << "info item " << item;
      EXPECT_EQ(info.value(item).isVisible(), !c.compact) << "info item " << item;
    }
    EXPECT_EQ(misc().controls().volumeLockSwitch().isVisible(), !c.compact);

    const VOQSetupGroup::Row movedRows[] = {VOQSetupGroup::displaySleep, VOQSetupGroup::displayBrightness,
                                            VOQSetupGroup::standbyLed,   VOQSetupGroup::remotePairing,
                                            VOQSetupGroup::remoteId,     VOQSetupGroup::lockSettings};
    // The full form's gaps are uneven (27, 28, 28, 28, 29), so its positions are listed. The
    // compact rows step evenly by 28 from 165: i = 2 gives 165 + 56 = 221.
    const int fullRowY[] = {334, 361, 389, 417, 445, 474};
    for (size_t i = 0; i < std::size(movedRows); ++i) {
      const int expected = c.compact ? 165 + 28 * static_cast<int>(i) : fullRowY[i];
      EXPECT_EQ(bounds(setup.caption(movedRows[i])), juce::Rectangle<int>(20, expected, 156, 24))
          << "setup row " << movedRows[i];
      EXPECT_EQ(bounds(setup.control(movedRows[i])), juce::Rectangle<int>(184, expected, 176, 24))
          << "setup row " << movedRows[i];
    }
    // In the compact form this row carries on the 28 pixel step as the seventh row, 165 + 6 * 28 =
    // 333. In the full form it comes 25 below the last entry of fullRowY.
    EXPECT_EQ(bounds(setup.caption(VOQSetupGroup::forgetChanges)).getY(), c.compact ? 333 : 499);
    EXPECT_EQ(bounds(setup.control(VOQSetupGroup::forgetChanges)).getY(), c.compact ? 333 : 499);
    EXPECT_EQ(bounds(setup), juce::Rectangle<int>(8, 148, 364, c.compact ? 224 : 380));
    // Moves up with the shorter setup group. That group ends at 148 + 224 = 372 in the compact
    // form and at 148 + 380 = 528 in the full one, so this one starts 5 or 4 pixels below it.
    EXPECT_EQ(bounds(misc().adhoc()), juce::Rectangle<int>(8, c.compact ? 377 : 532, 364, 124));
    EXPECT_EQ(bounds(misc().adhoc().balanceCaption()),
              juce::Rectangle<int>(24, c.compact ? 412 : 567, 120, 24));
    EXPECT_EQ(bounds(misc().adhoc().balanceSlider()),
              juce::Rectangle<int>(148, c.compact ? 412 : 567, 212, 24));
    // Checked for model 577 too, where the slider is hidden but must still be placed. It sits 35
    // pixels below the balance slider in the compact form and 37 in the full one, so shifting the
    // whole group by one offset would not give both.
    EXPECT_EQ(bounds(misc().adhoc().subGainSlider()),
              juce::Rectangle<int>(148, c.compact ? 447 : 604, 212, 24));
    EXPECT_EQ(bounds(info), juce::Rectangle<int>(760, 432, 260, c.compact ? 145 : 224));

    // Before MK3 the rows below Phono Type stand 35 pixels apart.
    if (!c.compact) {
      // MK3 starts at 193 and steps by 28, which leaves the next step, 249 + 28 = 277, for Output
      // Digital. Earlier revisions spread three rows over that space: 200, 235 and 270. Both end
      // above the display sleep row at 334.
      const int rowY[] = {mk3 ? 193 : 200, mk3 ? 221 : 235, mk3 ? 249 : 270};
      const VOQSetupGroup::Row rows[] = {VOQSetupGroup::analogFilter, VOQSetupGroup::usbAudioClass,
                                         VOQSetupGroup::lineLevel};
      for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(bounds(setup.caption(rows[i])), juce::Rectangle<int>(20, rowY[i], 156, 24)) << rows[i];
        EXPECT_EQ(bounds(setup.control(rows[i])), juce::Rectangle<int>(184, rowY[i], 176, 24)) << rows[i];
      }
      if (mk3) {
        EXPECT_EQ(bounds(setup.control(VOQSetupGroup::outputDigital)),
                  juce::Rectangle<int>(184, 277, 176, 24));
      }
    }

    // Fixed places.
    EXPECT_EQ(bounds(misc().controls()), juce::Rectangle<int>(8, 4, 364, 140));
    EXPECT_EQ(bounds(misc().clarity()), juce::Rectangle<int>(380, 4, 372, 424));
    EXPECT_EQ(bounds(misc().rooms()), juce::Rectangle<int>(380, 432, 372, 224));
    EXPECT_EQ(bounds(misc().channelMapGroup()), juce::Rectangle<int>(760, 4, 260, 424));
    EXPECT_EQ(bounds(misc().channelMap()), juce::Rectangle<int>(776, 24, 230, 392));
    EXPECT_EQ(bounds(misc().controls().volumeSlider()), juce::Rectangle<int>(84, 90, 276, 24));
    EXPECT_EQ(bounds(misc().controls().volumeCaption()), juce::Rectangle<int>(24, 89, 60, 24));
    EXPECT_EQ(bounds(misc().controls().muteSwitch()), juce::Rectangle<int>(84, 112, 60, 24));
    EXPECT_EQ(bounds(misc().clarity().band(3).reverbTime), juce::Rectangle<int>(520, 381, 212, 24));
    EXPECT_EQ(bounds(misc().clarity().band(2).heading), juce::Rectangle<int>(400, 225, 120, 24));
    // The fourth room keeps its place even for models that hide it, so this holds for every case.
    EXPECT_EQ(bounds(misc().rooms().room(3).gain), juce::Rectangle<int>(508, 616, 232, 24));
    EXPECT_EQ(bounds(info.caption(VOQInfoGroup::model)), juce::Rectangle<int>(764, 452, 100, 24));
    // Holds in the compact form as well, where the item is hidden and the info group ends at 432 +
    // 145 = 577, above this position. Layout code that skipped hidden items would fail here.
    EXPECT_EQ(bounds(info.value(VOQInfoGroup::macAddress)), juce::Rectangle<int>(872, 620, 130, 24));
  }
};

}  // namespace

TEST_P(MiscTabLayout, FollowsTheModelAndTheHardwareRevision) {
  const auto& c = GetParam();
  auto persona = sim::defaultPersona(static_cast<uint16_t>(c.model));
  persona.hardwareRevision = static_cast<uint8_t>(c.revision);
  // The persona has to be in place before start(), because the test expects the connection to
  // stand as soon as start() returns.
  box.setPersona(persona);
  start();
  ASSERT_TRUE(state().connected());
  mainComponent().setCurrentTabIndex(VOQMainComponent::miscIndex);

  checkForm();
  // Laying out again (a resized window) gives the same form.
  window().setSize(window().getWidth() - 50, window().getHeight() - 20);
  checkForm();

  EXPECT_EQ(misc().info().value(VOQInfoGroup::model).getText(), c.modelText);
  auto& setup = misc().setup();
  EXPECT_EQ(setup.control<juce::TextEditor>(VOQSetupGroup::networkName).getTextToShowWhenEmpty(),
            c.placeholder);
  EXPECT_EQ(setup.control<juce::TextEditor>(VOQSetupGroup::remoteId).getTextToShowWhenEmpty(), "0");
  auto& table = misc().channelMap();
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
  // Written straight into the program's state after the start. The component below is built
  // afterwards, so it meets the unknown code from its construction on.
  state().currentVersion.model_code = 4097;
  VOQControlsComponent misc(delegate());
  misc.setSize(1100, 700);
  EXPECT_EQ(misc.setup().control<juce::TextEditor>(VOQSetupGroup::networkName).getTextToShowWhenEmpty(), "");
  // Each of these is hidden for at least one model in layoutCases: 577 hides the rooms, the
  // channel map and the sub gain, 4096 the other setup and info rows. Output Digital also needs
  // MK3, which the box reports here, as the model text below shows.
  for (juce::Component* shown : std::initializer_list<juce::Component*>{
           &misc.rooms(), &misc.channelMapGroup(), &misc.adhoc().subGainSlider(),
           &misc.setup().control(VOQSetupGroup::outputDigital),
           &misc.info().value(VOQInfoGroup::networkModuleVersion), &misc.rooms().room(3).caption})
    EXPECT_TRUE(shown->isVisible());
  EXPECT_EQ(misc.channelMap().getNumRows(), 2);
  EXPECT_EQ(misc.info().value(VOQInfoGroup::model).getText(), "UNKNOWN MK3");
  // The state outlives the local component, so a known code goes back in before the fixture ends
  // the program. The checks above are EXPECTs, so this line runs even when one of them fails.
  state().currentVersion.model_code = VOQ_MODEL_VOQ08A;
}

// ==== The smallest window ====

namespace {

// Calls visit for every shown control below the component; groups are
// looked into, controls (a table included) are not.
void forEachControl(juce::Component& parent, const std::function<void(juce::Component&)>& visit) {
  for (auto* c : parent.getChildren()) {
    // A hidden group is skipped together with everything in it, even children whose own flag still
    // says visible.
    if (!c->isVisible()) continue;
    if (dynamic_cast<juce::GroupComponent*>(c) != nullptr)
      forEachControl(*c, visit);
    else
      visit(*c);
  }
}

}  // namespace

class MiscTabAtTheSmallestWindow : public ConfigurationApp, public ::testing::WithParamInterface<int> {};

// Takes only the model code as parameter and leaves the persona's default revision. Each shown
// control is scrolled to in turn and must then lie wholly inside the view.
TEST_P(MiscTabAtTheSmallestWindow, ScrollsEveryControlIntoView) {
  box.setPersona(sim::defaultPersona(static_cast<uint16_t>(GetParam())));
  start();
  ASSERT_TRUE(state().connected());
  mainComponent().setCurrentTabIndex(VOQMainComponent::miscIndex);
  using MainWindow = VOQControllerApplication::MainWindow;
  window().setSize(MainWindow::minimumWidth, MainWindow::minimumHeight);
  tabtest::pump();

  auto& misc = mainComponent().misc();
  auto& view = misc.view();
  // The tab lies inside the window and the view fills it; the form does
  // not fit, so both scroll bars are needed.
  ASSERT_TRUE(window().getLocalBounds().contains(window().getLocalArea(&misc, misc.getLocalBounds())));
  EXPECT_EQ(view.getBounds(), misc.getLocalBounds());
  // If the form fitted, the scrolling checks below would pass without scrolling at all, so the
  // test stops here instead of going on.
  ASSERT_LT(view.getViewWidth(), VOQControlsComponent::formWidth);
  ASSERT_LT(view.getViewHeight(), VOQControlsComponent::formHeight);
  testsupport::saveSnapshot(window(), "configuration-" + voq_model_info::modelName(GetParam()).toStdString() +
                                          "-misc-smallest-window");

  auto& form = *view.getViewedComponent();
  forEachControl(form, [&](juce::Component& control) {
    // Measured in the form's own coordinates, which scrolling does not change and which
    // getViewArea uses too.
    const auto area = form.getLocalArea(&control, control.getLocalBounds());
    // As far as the scroll bars go towards the control's corner.
    view.setViewPosition(area.getPosition());
    // The viewport limits the position to the form's end, so a control near the right or bottom
    // edge does not reach the view's top left corner. It only has to be visible as a whole, which
    // also means that no control, the channel table included, may be larger than the view.
    EXPECT_TRUE(view.getViewArea().contains(area))
        << "control at " << area.toString() << " outside " << view.getViewArea().toString();
  });
  // The last corner of the form is in reach as well.
  view.setViewPosition(VOQControlsComponent::formWidth, VOQControlsComponent::formHeight);
  // The position asked for lies beyond the last possible one. The viewport stops where its bottom
  // right corner meets the form's, so the two must be exactly equal.
  EXPECT_EQ(view.getViewArea().getBottomRight(),
            juce::Point<int>(VOQControlsComponent::formWidth, VOQControlsComponent::formHeight));
}

// In layoutCases VOQ16A shows all rooms and the channel map while VOQ02A shows neither, so the
// fullest and the sparsest full form are both scrolled through.
INSTANTIATE_TEST_SUITE_P(Models, MiscTabAtTheSmallestWindow,
                         ::testing::Values(VOQ_MODEL_VOQ16A, VOQ_MODEL_VOQ02A), [](const auto& info) {
                           return voq_model_info::modelName(info.param).toStdString();
                         });
