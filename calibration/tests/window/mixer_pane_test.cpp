// The full mixer pane (its panels' heights, what each change type does, the
// enable pass), the minimised pane, the splitter bar's picture, the panes
// leaving the controller's listeners, and pictures of both panes.

#include <cstring>
#include <memory>
#include <vector>

#include "BMGTCrossoversPanel.h"
#include "CALDelegateInternals.h"
#include "EQPaneComponent.h"
#include "EQPaneComponentSmall.h"
#include "EQPanel.h"
#include "GainDelayPanel.h"
#include "KestrovaPanel.h"
#include "SplitterBar.h"
#include "SubsonicSubOverheadPanel.h"
#include "ToneControlPanel.h"
#include "mixer_panel_rig.h"

namespace {

using Types = std::vector<int>;

// The tests describe the loudspeakers on the controller first and build the pane afterwards; a
// change made later reaches an existing pane only through refreshFromDelegate or delegateChanged,
// which the tests call themselves.
class MixerPane : public MixerPanelRig {
 protected:
  // The width is part of the contract with stacked(): 600 less 6 px on each side gives its 588.
  // The default height matches the 1000 used there for the last panel, so a test that passes
  // another height cannot compare with stacked().
  std::unique_ptr<EQPaneComponent> makePane(int height = 1000) {
    auto pane = std::make_unique<EQPaneComponent>(*delegate);
    pane->setSize(600, height);
    return pane;
  }

  // The panels' bounds in layout order.
  static std::vector<juce::Rectangle<int>> panelBounds(const EQPaneComponent& pane) {
    // The items are reached by casting 0 to itemCount - 1, so the enum must run without gaps, in
    // the order in which the panels lie from top to bottom. A reordered enum would fail the
    // comparison with stacked() even if the pane looked right.
    std::vector<juce::Rectangle<int>> bounds;
    for (int i = 0; i < EQPaneComponent::itemCount; ++i)
      bounds.push_back(pane.getPanel(static_cast<EQPaneComponent::Item>(i)).getBounds());
    return bounds;
  }
};

// The panels stacked from the top with these heights, 6 px in from each side
// of a pane 600 x 1000; the last one reaches down to 5 px above the bottom.
std::vector<juce::Rectangle<int>> stacked(const std::vector<int>& heights) {
  // Each panel starts where the one before ends: {40, 160, 112, 164, 86, 108} gives tops at 0, 40,
  // 200, 312, 476 and 562.
  std::vector<juce::Rectangle<int>> bounds;
  int y = 0;
  for (int h : heights) {
    bounds.emplace_back(6, y, 588, h);
    y += h;
  }
  // Moving the bottom keeps the top, so the last height given is replaced: a panel at 562 becomes
  // 995 - 562 = 433 high, not 108. The list must not be empty, because back() needs an element.
  bounds.back().setBottom(1000 - 5);
  return bounds;
}

TEST_F(MixerPane, PanelsStackWithTheirHeights) {
  takeProject();
  useLoudspeakers({"FL", "FR", "FC", "SL", "SUB"});
  auto pane = makePane();
  // The gain and delay panel takes 40 px plus 24 for each loudspeaker, here 160; the other heights
  // do not depend on the layout.
  EXPECT_EQ(panelBounds(*pane), stacked({40, 40 + 5 * 24, 112, 164, 86, 108}));
  EXPECT_EQ(pane->getPanel(EQPaneComponent::subsonicItem).getName(), "Subonic Filter & Sub Overhead");
  EXPECT_EQ(pane->getPanel(EQPaneComponent::gainDelayItem).getName(), "Gain Delay");
  EXPECT_EQ(pane->getPanel(EQPaneComponent::equaliserItem).getName(), "EQ");
  EXPECT_EQ(pane->getPanel(EQPaneComponent::bassManagementItem).getName(), "BMGT & Crossovers");
  EXPECT_EQ(pane->getPanel(EQPaneComponent::toneItem).getName(), "Tone Control");
  EXPECT_EQ(pane->getPanel(EQPaneComponent::upmixItem).getName(), "Kestrova");
  EXPECT_EQ(delegate->eqPaneComponent, pane.get());

  useLoudspeakers({});
  auto empty = makePane();
  // Without loudspeakers the panel still keeps the room of one strip, 40 + 24 = 64.
  EXPECT_EQ(panelBounds(*empty), stacked({40, 64, 112, 164, 86, 108}));

  useLoudspeakers({"L", "R"});
  // The program type is set in the live and in the working state before the pane is built. The
  // bass management panel then has height 0, so tone control follows the equaliser directly at 40
  // + 88 + 112 = 240.
  live().format.software_type = internals(*delegate).workingState.format.software_type = 2000;
  auto twoOutputs = makePane();
  EXPECT_EQ(panelBounds(*twoOutputs), stacked({40, 40 + 2 * 24, 112, 0, 86, 108}));
  EXPECT_FALSE(twoOutputs->getBassManagementPanel().isVisible());
}

TEST_F(MixerPane, ChangeTypesRefreshOrRebuild) {
  takeProject();
  useLoudspeakers({"FL", "FR", "FC", "SL", "SUB"});
  auto pane = makePane();
  // Looked up anew at each call, since a rebuild replaces the strips and an address kept from
  // before would dangle.
  const auto firstStrip = [&] { return &pane->getGainDelayPanel().getStrips().getStrip(0); };
  // A SafePointer turns null when its component is deleted. That tells a rebuild from a refresh
  // even when the number of strips stays the same.
  juce::Component::SafePointer<juce::Component> before = firstStrip();
  juce::ToggleButton& tone = pane->getTonePanel().getApplyToggle();
  ASSERT_FALSE(tone.getToggleState());

  // Written behind the pane's back, so the tone switch shows whether a change type made the pane
  // read the working values again.
  working().apply_tc = 1;
  for (int ignored : {int{CALDelegate::analysisChanged}, 9}) {
    pane->delegateChanged(ignored);
    EXPECT_FALSE(tone.getToggleState()) << ignored;
    EXPECT_NE(before, nullptr) << ignored;
  }
  for (int refresh : {int{CALDelegate::mixerChanged}, int{CALDelegate::eqCellChanged}}) {
    // Put back without a notification, so that the switch's own handler does not store 0 over the
    // working value that the refresh has to show.
    tone.setToggleState(false, juce::dontSendNotification);
    pane->delegateChanged(refresh);
    EXPECT_TRUE(tone.getToggleState()) << refresh;
    EXPECT_NE(before, nullptr) << refresh;
  }
  for (int rebuild : {int{CALDelegate::positionsChanged}, int{CALDelegate::channelLayoutChanged}}) {
    pane->delegateChanged(rebuild);
    EXPECT_EQ(before, nullptr) << "new strips at the same count, " << rebuild;
    EXPECT_EQ(pane->getGainDelayPanel().getNumStrips(), 5);
    // The old strip is gone, so the next type needs a pointer to the current one; otherwise its
    // null check would pass without a rebuild.
    before = firstStrip();
  }
  // Seven strips make the panel 40 + 168 = 208 high and push the equaliser down to 248, so a
  // rebuild has to lay out the whole pane again, not just the strips.
  useLoudspeakers({"FL", "FR", "FC", "SL", "SUB", "SR", "BL"});
  pane->delegateChanged(CALDelegate::channelLayoutChanged);
  EXPECT_EQ(pane->getGainDelayPanel().getNumStrips(), 7);
  EXPECT_EQ(pane->getPanel(EQPaneComponent::gainDelayItem).getHeight(), 40 + 7 * 24);
  EXPECT_EQ(pane->getPanel(EQPaneComponent::equaliserItem).getY(), 40 + 40 + 7 * 24);
}

TEST_F(MixerPane, EnablePassFollowsTheLayoutTheCellAndTheComparison) {
  takeProject();
  useLoudspeakers({"FL", "FR", "FC", "SL", "SUB"});
  auto pane = makePane();
  SubsonicSubOverheadPanel& subsonic = pane->getSubsonicPanel();
  EXPECT_TRUE(subsonic.getOverheadValue().isEnabled());

  // The field is a mask with one bit for each loudspeaker index, so 0 means that the project has
  // no subwoofer. The subsonic filter does not depend on it.
  internals(*delegate).workingState.measurement.subs = 0;
  pane->refreshFromDelegate();
  EXPECT_FALSE(subsonic.getOverheadLabel().isEnabled());
  EXPECT_FALSE(subsonic.getOverheadValue().isEnabled());
  EXPECT_TRUE(subsonic.getSubsonicSlider().isEnabled());

  // Every non-subwoofer Large, the subwoofer small: no bass management.
  internals(*delegate).workingState.measurement.subs = 1u << subwoofer;
  std::memset(working().spk_size, 0, sizeof working().spk_size);
  working().spk_size[subwoofer] = 2;
  pane->refreshFromDelegate();
  BMGTCrossoversPanel& bass = pane->getBassManagementPanel();
  // The apply switch stays usable while the crossover controls are off, so bass management can
  // still be switched with no Small loudspeaker.
  EXPECT_FALSE(bass.getControl("crossover 1 slider").isEnabled());
  EXPECT_TRUE(bass.getControl("apply bm & co toggle button").isEnabled());
  working().spk_size[2] = 1;
  pane->refreshFromDelegate();
  EXPECT_TRUE(bass.getControl("crossover 1 slider").isEnabled());

  EQPanel& eq = pane->getEqPanel();
  EXPECT_FALSE(eq.getGainSlider().isEnabled());
  // Cells are indexed by loudspeaker, then by filter, so the selection 1 and 0 set below points at
  // this one. Until then the selected cell leaves the gain slider disabled.
  working().eq_cells[1][0] = {5, 1000.0f, 0.0f, 2.0f};
  live().dsp.eq_cells[1][0] = working().eq_cells[1][0];
  internals(*delegate).workingState.main.spk_select = 1;
  internals(*delegate).workingState.main.eq_select = 0;
  pane->refreshFromDelegate();
  EXPECT_TRUE(eq.getGainSlider().isEnabled());

  // A juce::Component counts as disabled when its parent is, so disabling the pane itself is
  // enough to block every control in it during a comparison.
  internals(*delegate).comparisonActive = true;
  pane->delegateChanged(CALDelegate::mixerChanged);
  EXPECT_FALSE(pane->isEnabled());
  internals(*delegate).comparisonActive = false;
  pane->delegateChanged(CALDelegate::mixerChanged);
  EXPECT_TRUE(pane->isEnabled());
}

TEST_F(MixerPane, PanesLeaveTheControllerWhenDestroyed) {
  takeProject();
  {
    // The inner scope destroys both panes while the controller lives on, which is the order the
    // destructors rely on to clear the controller's pointers.
    EQPaneComponent pane(*delegate);
    EQPaneComponentSmall small(*delegate);
    EXPECT_EQ(delegate->eqPaneComponent, &pane);
    EXPECT_EQ(delegate->eqPaneComponentSmall, &small);
  }
  EXPECT_EQ(delegate->eqPaneComponent, nullptr);
  EXPECT_EQ(delegate->eqPaneComponentSmall, nullptr);
  // Under AddressSanitizer a pane still listening would be a use after free.
  for (int type = CALDelegate::analysisChanged; type <= 9; ++type) delegate->notifyListeners(type);
}

TEST_F(MixerPane, MinimisedPaneAppliesAndAnnounces) {
  connectWithProject({3, 1});
  EQPaneComponentSmall small(*delegate);
  // One row for each switch: the field it writes and the full sequence of change types it causes.
  // The vectors are compared whole, so order and repeats count; the upmix switch announces less
  // than the other four.
  const struct {
    EQPaneComponentSmall::Toggle toggle;
    int32_t DspParams::*field;
    Types announced;
  } rows[] = {
      {EQPaneComponentSmall::gainDelayToggle, &DspParams::apply_trim, {2, 3, 2}},
      {EQPaneComponentSmall::equalizerToggle, &DspParams::apply_eq, {2, 3, 2}},
      {EQPaneComponentSmall::bassManagementToggle, &DspParams::apply_bm, {2, 3, 2}},
      {EQPaneComponentSmall::toneControlToggle, &DspParams::apply_tc, {2, 3, 2}},
      {EQPaneComponentSmall::upmixToggle, &DspParams::apply_kestrova, {2}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.toggle);
    // Both logs are emptied for each row, so that an earlier switch cannot satisfy the checks of a
    // later one.
    changes.types.clear();
    box.clearLogs();
    juce::ToggleButton& toggle = small.getToggle(row.toggle);
    // The switch is turned to the opposite of the stored value, 0 to on and 1 to off. Setting a
    // JUCE button to the state it already has does nothing, and the handler would not run.
    const int32_t before = live().dsp.*row.field;
    toggle.setToggleState(before == 0, juce::sendNotificationSync);
    EXPECT_EQ(live().dsp.*row.field, before == 0 ? 1 : 0);
    EXPECT_EQ(changes.types, row.announced);
    EXPECT_FALSE(box.requestLog().empty()) << "the switch reaches the box";
  }

  internals(*delegate).comparisonActive = true;
  small.delegateChanged(CALDelegate::eqCellChanged);
  EXPECT_FALSE(small.isEnabled());
  internals(*delegate).comparisonActive = false;
  // Changed only in the working state; the announcement that ends the comparison must also make
  // the pane read its switches again.
  working().apply_eq = 0;
  small.delegateChanged(CALDelegate::mixerChanged);
  EXPECT_TRUE(small.isEnabled());
  EXPECT_FALSE(small.getToggle(EQPaneComponentSmall::equalizerToggle).getToggleState());
}

TEST_F(MixerPane, MinimisedPaneOfTheTwoOutputProgram) {
  internals(*delegate).workingState.format.software_type = 2000;
  EQPaneComponentSmall small(*delegate);
  EXPECT_FALSE(small.getToggle(EQPaneComponentSmall::bassManagementToggle).isVisible());
  // The test never sizes the pane, so the constructor has to place the switches. Tone control
  // fills 48 to 72 and upmix starts at 96, so upmix does not close up to it.
  EXPECT_EQ(small.getToggle(EQPaneComponentSmall::toneControlToggle).getBounds(),
            juce::Rectangle<int>(0, 48, 144, 24));
  EXPECT_EQ(small.getToggle(EQPaneComponentSmall::upmixToggle).getBounds(),
            juce::Rectangle<int>(0, 96, 144, 24));
}

TEST(SplitterBarPicture, GreyBarWithTheArrowOfTheNextSwitch) {
  SplitterBar bar;
  bar.setSize(20, 100);
  // Triangle (0, 45), (20, 50), (0, 55) and its mirror image.
  EXPECT_EQ(bar.getRightArrow().getBounds(), juce::Rectangle<float>(0, 45, 20, 10));
  // At x = 2 the right arrow spans y from 45.5 to 54.5, at x = 18 only 49.5 to 50.5. The points
  // therefore tell the wide end from the tip, and the left arrow is checked the other way round.
  EXPECT_TRUE(bar.getRightArrow().contains(2, 50));
  EXPECT_FALSE(bar.getRightArrow().contains(18, 46));
  EXPECT_TRUE(bar.getLeftArrow().contains(18, 50));
  EXPECT_FALSE(bar.getLeftArrow().contains(2, 46));

  const juce::Colour grey(0xff808080), white(0xffffffff);
  for (bool minimised : {false, true}) {
    SCOPED_TRACE(minimised);
    bar.setToggleState(minimised, juce::dontSendNotification);
    const juce::Image image = widgettest::paintToImage(bar);
    EXPECT_EQ(image.getPixelAt(10, 5), grey);
    EXPECT_EQ(image.getPixelAt(10, 95), grey);
    // Near the wide end of the arrow shown, and where only the other one lies.
    EXPECT_EQ(image.getPixelAt(minimised ? 17 : 2, 50), white);
    // At x = 17 the right arrow covers about 49.25 to 50.75, the left one about 45.75 to 54.25.
    // Row 46 is therefore grey while the right arrow shows and would turn white if the left one
    // were drawn instead.
    EXPECT_EQ(image.getPixelAt(minimised ? 2 : 17, 46), grey);
  }

  // A bar without width gets no special case: the arrow keeps its 5 px above and below the middle,
  // so at height 4 it runs from 2 - 5 = -3 to 7, beyond the bar.
  SplitterBar thin;
  thin.setSize(0, 4);
  EXPECT_EQ(thin.getRightArrow().getBounds(), juce::Rectangle<float>(0, -3, 0, 10))
      << "built from the formula";
}

TEST_F(MixerPane, Pictures) {
  useEightLinkedLoudspeakers();
  // The live and the working record get the same values, so the picture does not depend on which
  // of them a panel reads.
  for (DspParams* dsp : {&live().dsp, &working()}) {
    dsp->eq_cells[0][0] = {5, 1000.0f, -3.0f, 2.0f};
    dsp->eq_cells[1][0] = {5, 1000.0f, -3.0f, 2.0f};
    // Loudspeakers 0 and 1 hold the same filter and the same group entry, and the equaliser
    // button's text below names both.
    dsp->eq_grps[0][0] = dsp->eq_grps[1][0] = 1;
    dsp->gain_trim[1] = -3.5f;
  }
  live().main.spk_select = internals(*delegate).workingState.main.spk_select = 0;
  live().main.eq_select = internals(*delegate).workingState.main.eq_select = 0;
  // The exact sum for eight strips, 747: the last panel keeps its own 108 px and the 5 px margin
  // remains below it.
  auto pane = makePane(40 + 40 + 8 * 24 + 112 + 164 + 86 + 108 + 5);
  pane->setSize(pane->getWidth(), pane->getHeight());
  EXPECT_EQ(pane->getEqPanel().getEqButton().getButtonText(), "Bell FL FR");
  EXPECT_FALSE(mixertest::saveSnapshot(*pane, "mixer-pane-full").empty());

  EQPaneComponentSmall small(*delegate);
  small.setSize(144, 200);
  EXPECT_FALSE(mixertest::saveSnapshot(small, "mixer-pane-minimised").empty());
}

}  // namespace
