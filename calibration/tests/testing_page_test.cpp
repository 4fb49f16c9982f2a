// The Testing page on the controller alone: the loudspeaker selector's items
// and selection rules, the routing masks, the balance's end positions, the
// control states, the transport without a WAV input, the refresh on change
// type 2 only, and the tab holder with its panels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AudioComponent.h"
#include "CALDelegateInternals.h"
#include "DisplayComponentAudio.h"
#include "MidiPortBackend.h"
#include "NoiseComponent.h"
#include "controller_rig.h"
#include "sim/head_tracker.h"
#include "testsupport/widgets.h"
#include "widgets/multiselect_combo_box.h"

namespace {

// The tests fill the project state first and build() constructs the page from it afterwards. The
// helpers below dereference page, so they may be called only after build().
class TestingPage : public ControllerRig {
 protected:
  // n loudspeakers "S1".."Sn", all included, in the working and live copies.
  void setLoudspeakers(int n) {
    // The controller keeps a working and a live copy of the project. Both start out equal here, so
    // a later difference between them comes from the page's own handling.
    for (ProjectState* s : {&internals(*delegate).workingState, &programState().live}) {
      s->measurement.nchan_spk = n;
      for (int i = 0; i < n; ++i) std::snprintf(s->measurement.names_spk[i], PROJECT_NAME_SIZE, "S%d", i + 1);
      // Bit i stands for loudspeaker i + 1: n = 3 gives (1 << 3) - 1 = 0b111, and n = 0 gives an
      // empty mask. Shifting a 64-bit value by 64 is undefined, hence the separate case for 64 and
      // more.
      s->main.spk_include = n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
    }
  }
  // Switches on the group with zero-based index g. The mask has one bit per member, so 0x30 means
  // loudspeakers 5 and 6. In the selector the group's item id is the loudspeaker count + 1 + g.
  void setGroup(int g, const char* name, uint64_t mask) {
    for (ProjectState* s : {&internals(*delegate).workingState, &programState().live}) {
      s->main.spk_group_on[g] = 1;
      std::snprintf(s->main.spk_group_name[g], PROJECT_NAME_SIZE, "%s", name);
      s->main.spk_group[g] = mask;
    }
  }
  // May be called again within a test: the new page is constructed first, and the assignment then
  // destroys the earlier one, so two pages exist for a moment.
  AudioComponent& build() {
    page = std::make_unique<AudioComponent>(*delegate);
    page->setSize(1200, 700);
    return *page;
  }
  MultiselectComboBox& selector() {
    return page->child<MultiselectComboBox>(AudioComponent::loudspeakerSelector);
  }
  // Text and id of the items in display order. The position in the list and the item id are
  // independent, which is why both are compared where groups move ahead of the loudspeakers.
  std::vector<std::pair<std::string, int>> items(MultiselectComboBox& box) {
    std::vector<std::pair<std::string, int>> list;
    for (int i = 0; i < box.getNumItems(); ++i)
      list.emplace_back(box.getItem(i).text.toStdString(), box.getItem(i).itemId);
    return list;
  }
  bool enabled(AudioComponent::Child c) { return page->child<juce::Component>(c).isEnabled(); }
  bool visible(AudioComponent::Child c) { return page->child<juce::Component>(c).isVisible(); }
  // Ticks or unticks an item as the popup does and lets the page hear it.
  void tick(MultiselectComboBox& box, int id, bool ticked) {
    box.setItemTicked(id, ticked, false);
    // The handler is called directly rather than through the message loop, so the tests can check
    // the masks straight after tick().
    page->selectionChanged(&box);
  }

  // The page takes itself off the delegate's listener list when it is destroyed, so it has to go
  // while the delegate still exists.
  ~TestingPage() override { page.reset(); }

  std::unique_ptr<AudioComponent> page;
};

// Groups are offered from four loudspeakers on, after the loudspeakers; from 21 on they come
// first. Ids are counted from the number of loudspeakers: with 4 of them, group index 2 has id 4 +
// 3 = 7 and the edit item 4 + 29 = 33.
TEST_F(TestingPage, LoudspeakerSelectorPlacesTheGroupsByLoudspeakerCount) {
  struct Case {
    int n;
    bool groups, first;
  };
  for (const Case c : {Case{0, false, false}, Case{3, false, false}, Case{4, true, false},
                       Case{20, true, false}, Case{21, true, true}}) {
    SCOPED_TRACE(c.n);
    // Clears the group and the names of the previous case, which would otherwise still be in the
    // working copy.
    internals(*delegate).workingState = ProjectState{};
    // 21 and more only go as far as the record holds names.
    const int n = std::min<int>(c.n, PROJECT_MAX_SPEAKERS);
    setLoudspeakers(n);
    // The names were filled for the capped n, so their array is not overrun. The count itself is
    // then set to the case's full value, because the ids and the place of the groups go by
    // nchan_spk.
    internals(*delegate).workingState.measurement.nchan_spk = c.n;
    setGroup(2, "Front", 0x3);
    build();
    const auto list = items(selector());
    std::vector<std::pair<std::string, int>> groups;
    if (c.groups) groups = {{"-- Select Front --", c.n + 3}, {"Edit Loudspeaker Groups...", c.n + 29}};
    std::vector<std::pair<std::string, int>> speakers;
    for (int i = 0; i < n; ++i) speakers.emplace_back("S" + std::to_string(i + 1), i + 1);
    std::vector<std::pair<std::string, int>> expected = c.first ? groups : speakers;
    // Whichever of the two blocks did not go first; it is appended to complete the expected order.
    const auto& rest = c.first ? speakers : groups;
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(list, expected);
  }
}

TEST_F(TestingPage, SelectionFollowsAutoLinksGroupsAndKeepsOneLoudspeaker) {
  setLoudspeakers(6);
  setGroup(0, "Pair", 0x30);
  MainSettings& main = internals(*delegate).workingState.main;
  // The switch counts the link sets from 1 while the array counts from 0, so 2 selects
  // spk_auto_link[1].
  main.spk_auto_link_on = 2;
  main.spk_auto_link[1][0] = 7;  // loudspeakers 1, 3 and 4 share link 7 in set 2
  main.spk_auto_link[1][2] = 7;
  main.spk_auto_link[1][3] = 7;
  programState().live.main = main;
  build();
  EXPECT_FALSE(selector().allowEmptySelection);
  EXPECT_TRUE(page->child<MultiselectComboBox>(AudioComponent::leftRouting).allowEmptySelection);

  // Loudspeakers 1, 3 and 4 are bits 0, 2 and 3, together 0x0D. Clearing them from the full mask
  // 0x3F leaves 0x32, and ticking loudspeaker 3 brings the same three bits back.
  tick(selector(), 1, false);  // unticks its link partners too
  EXPECT_EQ(internals(*delegate).workingState.main.spk_include, 0x32u);
  EXPECT_EQ(programState().live.main.spk_include, 0x32u);
  tick(selector(), 3, true);
  EXPECT_EQ(internals(*delegate).workingState.main.spk_include, 0x3Fu);
  tick(selector(), 2, false);  // no link: alone
  EXPECT_EQ(internals(*delegate).workingState.main.spk_include, 0x3Du);

  // With six loudspeakers the first id after them, 7, belongs to group index 0. Its mask 0x30
  // takes the place of 0x3D instead of being added to it.
  tick(selector(), 6 + 1, true);  // the group replaces the selection
  EXPECT_EQ(internals(*delegate).workingState.main.spk_include, 0x30u);
  EXPECT_FALSE(selector().isItemTicked(7)) << "the refresh unticks the group item";
  EXPECT_TRUE(selector().isItemTicked(5));
  EXPECT_FALSE(selector().isItemTicked(1));

  // Chosen in the popup, the last ticked loudspeaker stays ticked.
  for (int id : {5, 6}) {
    // Choosing a ticked item unticks it. Item 5 goes, which turns 0x30 into 0x20; item 6 is then
    // the last one and stays, since the selector does not allow an empty selection.
    selector().popupMenuFinished(id);
    // Lets messages posted by the choice be handled before the next choice is made.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
  }
  EXPECT_EQ(internals(*delegate).workingState.main.spk_include, 0x20u);
  EXPECT_TRUE(selector().isItemTicked(6));
}

TEST_F(TestingPage, RoutingTicksSetAndClearTheirBitsAndMayBeEmpty) {
  setLoudspeakers(4);
  // Bit 40 is loudspeaker 41, which a list of four cannot show. A handler that rebuilt the mask
  // from the visible ticks would lose it, so a tick may change just its own bit: 0x1 with item 3
  // added becomes 0x5.
  internals(*delegate).workingState.dsp.spk_L = uint64_t{1} << 40 | 0x1;
  build();
  auto& left = page->child<MultiselectComboBox>(AudioComponent::leftRouting);
  EXPECT_TRUE(left.isItemTicked(1));
  tick(left, 3, true);
  EXPECT_EQ(internals(*delegate).workingState.dsp.spk_L, (uint64_t{1} << 40) | 0x5u)
      << "an absent item's bit stays";
  tick(left, 1, false);
  tick(left, 3, false);
  EXPECT_EQ(internals(*delegate).workingState.dsp.spk_L, uint64_t{1} << 40);
  EXPECT_EQ(programState().live.dsp.spk_L, uint64_t{1} << 40);
}

TEST_F(TestingPage, BalanceEndsStoreFullSides) {
  setLoudspeakers(2);
  build();
  auto& balance = page->child<juce::Slider>(AudioComponent::balanceSlider);
  // Positions -10 to 10 are stored as they are in dB. The two end positions, -11 and 11, stand for
  // one side alone and are stored as -90 and 90.
  for (const auto& [value, stored] :
       std::vector<std::pair<double, float>>{{-11, -90}, {11, 90}, {-10, -10}, {3, 3}}) {
    // The synchronous notification runs the page's handler inside setValue(), so the stored value
    // can be read on the next line.
    balance.setValue(value, juce::sendNotificationSync);
    EXPECT_EQ(internals(*delegate).workingState.noise.balance_dB, stored) << value;
  }
  balance.setValue(-11, juce::sendNotificationSync);
  EXPECT_EQ(balance.getTextFromValue(balance.getValue()), "L");
  // The way back: a stored 90 lies outside the slider's range and has to be shown as the end
  // position 11.
  internals(*delegate).workingState.noise.balance_dB = 90;
  page->updateGUI();
  EXPECT_EQ(balance.getValue(), 11);
  EXPECT_EQ(balance.getTextFromValue(balance.getValue()), "R");
}

TEST_F(TestingPage, ControlStatesFollowModeSignalInputPlaybackAndComparison) {
  using C = AudioComponent;
  // The first line of fields is what the page decides from: mode, saveBinaural and type go into
  // the working copy, liveMode and liveType into the live copy. The booleans after them are the
  // control states expected from that.
  struct Case {
    int mode, saveBinaural, type, wavFrames, liveMode, liveType;
    bool playing, comparison;
    // expected
    bool routing, directions, speakerBox, frequency, bandwidth, time, transport, modeBox, save, gain,
        binauralize;
  };
  // Save needs a loaded WAV, a live mode other than 0, a live type that plays the WAV, and stopped
  // playback. The fifth row meets all four, and the next three rows each break one of them.
  const Case cases[] = {
      // mode 0: everything of the loudspeaker sets off, the speaker box shown
      {0, 0, 0, 0, 0, 0, false, false, false, false, true, false, false, false, false, true, false, true,
       false},
      // mode 1 with a band-pass: directions on, F and B
      {1, 0, 6, 0, 1, 6, false, false, true, true, false, true, true, false, false, true, false, true, false},
      // mode 2 without binaural playback: no directions, the toggle shown
      {2, 0, 7, 0, 2, 7, false, false, true, false, false, false, false, true, false, true, false, true,
       true},
      // mode 2 binaural: directions; a tone burst has F, B, T
      {2, 1, 12, 0, 2, 12, false, false, true, true, false, true, true, true, false, true, false, true, true},
      // a loaded WAV in live mode 1: transport and Save
      {1, 0, 13, 48000, 1, 13, false, false, true, true, false, false, false, false, true, true, true, true,
       false},
      // the same while playing: no mode box, no Save
      {1, 0, 13, 48000, 1, 13, true, false, true, true, false, false, false, false, true, false, false, true,
       false},
      // a generated signal in the live copy: no Save
      {1, 0, 13, 48000, 1, 12, false, false, true, true, false, false, false, false, true, true, false, true,
       false},
      // live mode 0: no Save
      {1, 0, 14, 48000, 0, 14, false, false, true, true, false, true, false, false, true, true, false, true,
       false},
      // the comparison: gain and routing off whatever the mode
      {1, 0, 0, 0, 1, 0, false, true, false, true, false, false, false, false, false, true, false, false,
       false},
  };
  setLoudspeakers(4);
  // One page goes through all the rows, so a control that the previous row switched off must also
  // come back on when the next row expects it.
  build();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    NoiseSettings& noise = internals(*delegate).workingState.noise;
    noise.mode = c.mode;
    noise.save_binaural = c.saveBinaural;
    noise.type = c.type;
    programState().live.noise.mode = c.liveMode;
    programState().live.noise.type = c.liveType;
    programState().wavInput.frames = c.wavFrames;
    // Set directly, without opening a stream: the control states depend on the flags alone.
    internals(*delegate).testSignalPlaying = c.playing;
    internals(*delegate).comparisonActive = c.comparison;
    page->updateControlStates();
    for (C::Child routing : {C::leftRouting, C::rightRouting, C::channelLLabel, C::channelRLabel})
      EXPECT_EQ(enabled(routing), c.routing);
    for (C::Child data : {C::speakerDataBox, C::speakerDataLabel, C::gainValue, C::gainValueLabel})
      EXPECT_EQ(enabled(data), c.routing);
    // The selector goes by the mode alone, so it stays enabled during the comparison, where the
    // routing is off.
    EXPECT_EQ(enabled(C::loudspeakerSelector), c.mode != 0);
    for (C::Child direction : {C::aziValue, C::eleValue, C::aziLabel, C::eleLabel})
      EXPECT_EQ(enabled(direction), c.directions);
    EXPECT_EQ(visible(C::speakerBox), c.speakerBox);
    EXPECT_EQ(enabled(C::frequencySlider), c.frequency);
    EXPECT_EQ(enabled(C::bandwidthSlider), c.bandwidth);
    EXPECT_EQ(enabled(C::timeSlider), c.time);
    for (C::Child t : {C::transportSlider, C::loopStartTime, C::loopEndTime, C::elapsedTime})
      EXPECT_EQ(enabled(t), c.transport);
    // The transport and the button's text both depend on whether a WAV is loaded, so one
    // expectation serves for both.
    EXPECT_EQ(page->child<juce::Button>(C::wavButton).getButtonText(),
              c.transport ? "Change..." : "Choose...");
    // These are locked during playback. The toggle's enabled state is checked in the rows that
    // hide it as well; its visibility is a separate expectation below.
    for (C::Child stopped : {C::modeBox, C::modeLabel, C::wavButton, C::wavLabel, C::binauralizeToggle})
      EXPECT_EQ(enabled(stopped), c.modeBox);
    EXPECT_EQ(enabled(C::saveButton), c.save);
    EXPECT_EQ(enabled(C::gainSlider), c.gain);
    EXPECT_EQ(enabled(C::gainLabel), c.gain);
    EXPECT_EQ(visible(C::binauralizeToggle), c.binauralize);
  }
  // No stream and no samples stand behind these values, so they are put back before the page and
  // the rig are torn down.
  internals(*delegate).testSignalPlaying = false;
  programState().wavInput.frames = 0;
}

// The slider has three thumbs: the minimum and maximum values are the loop's ends and the plain
// value is the play position. Without input the loop covers the whole ten-second placeholder.
TEST_F(TestingPage, TransportWithoutInputShowsTenSecondsDisabled) {
  setLoudspeakers(2);
  build();
  auto& transport = page->child<juce::Slider>(AudioComponent::transportSlider);
  EXPECT_EQ(transport.getMinimum(), 0);
  EXPECT_EQ(transport.getMaximum(), 10);
  EXPECT_EQ(transport.getMinValue(), 0);
  EXPECT_EQ(transport.getMaxValue(), 10);
  EXPECT_EQ(transport.getValue(), 0);
  EXPECT_EQ(page->child<juce::Label>(AudioComponent::loopStartTime).getText(), "0:00");
  EXPECT_EQ(page->child<juce::Label>(AudioComponent::loopEndTime).getText(), "0:10");
  EXPECT_EQ(page->child<juce::Label>(AudioComponent::elapsedTime).getText(), "0:00   /   -0:10");
  EXPECT_FALSE(transport.isEnabled());
}

// 60 s of input at 1 kHz, looped from 10 to 20 s: the position thumb stays
// within the loop, a range thumb moves only the loop.
TEST_F(TestingPage, TransportKeepsThePositionWithinTheLoop) {
  setLoudspeakers(2);
  CALProgramState& state = programState();
  state.live.measurement.sfreq_Hz = 1000.0f;
  state.wavInput.frames = 60000;
  state.wavRange = WavRange{10000, 20000};
  state.wavPlayPos = 12000;
  build();
  auto& transport = page->child<juce::Slider>(AudioComponent::transportSlider);
  EXPECT_TRUE(transport.isEnabled());
  EXPECT_EQ(transport.getMaximum(), 60);
  // Both times are relative to the loop, not to the file: frame 12000 is 2 s after the loop's
  // start at 10 s and 8 s before its end at 20 s.
  EXPECT_EQ(page->child<juce::Label>(AudioComponent::elapsedTime).getText(), "0:02   /   -0:08");
  // The loop's end is exclusive, so a position of 30 s is held to frame 19999, the last one
  // inside. 5 s is raised to the start, 10000, and 15 s is taken as it is.
  for (const auto& [value, position] :
       std::vector<std::pair<double, int>>{{30, 19999}, {5, 10000}, {15, 15000}}) {
    transport.setValue(value, juce::sendNotificationSync);
    EXPECT_EQ(state.wavPlayPos.load(), position) << value;
  }
  // Moving the upper range thumb to 40 s rewrites the loop's end as 40 * 1000 frames and leaves
  // its start alone.
  transport.setMaxValue(40, juce::sendNotificationSync);
  EXPECT_EQ(state.wavRange.load().loopEnd, 40000);
  EXPECT_EQ(state.wavRange.load().loopStart, 10000);
  EXPECT_EQ(state.wavPlayPos.load(), 15000) << "a range thumb leaves the position";
  state.wavInput.frames = 0;
}

// Analysis changes refresh the page; a start or stop elsewhere only its
// Start/Stop button.
TEST_F(TestingPage, AnalysisChangesRefreshThePagePlaybackChangesItsButton) {
  setLoudspeakers(3);
  build();
  auto& gain = page->child<juce::Slider>(AudioComponent::gainSlider);
  auto& startStop = page->child<juce::Button>(AudioComponent::startStopButton);
  // Written to the state without a notification, so the slider keeps its old value until the page
  // reads the state again. That makes it the marker for a full refresh.
  internals(*delegate).workingState.dsp.gain_dB = 4.5f;
  for (const bool playing : {true, false}) {
    internals(*delegate).testSignalPlaying = playing;
    delegate->notifyListeners(playing ? CALDelegate::playbackStarted : CALDelegate::playbackStopped);
    EXPECT_EQ(startStop.getToggleState(), playing);
  }
  for (int type : {3, 4, 5, 6, 8, 9}) delegate->notifyListeners(type);
  // Still the old gain, after the two playback changes as well as the types just sent.
  EXPECT_EQ(gain.getValue(), 0.0);
  delegate->notifyListeners(CALDelegate::analysisChanged);
  EXPECT_DOUBLE_EQ(gain.getValue(), 4.5);
}

// ---- The tab holder

class ChildDeletions : public juce::ComponentListener {
 public:
  // Called from the component's destructor. The stored pointers are dead soon afterwards and serve
  // only for comparing addresses.
  void componentBeingDeleted(juce::Component& c) override { order.push_back(&c); }
  std::vector<juce::Component*> order;
};

TEST_F(TestingPage, TabHolderOwnsHiddenPanelsAndTheAuralizationTab) {
  auto holder = std::make_unique<DisplayComponentAudio>(*delegate);
  EXPECT_EQ(holder->getNumTabs(), 1);
  EXPECT_EQ(holder->getTabNames()[0], "Auralization");
  EXPECT_EQ(holder->getCurrentTabIndex(), 0);
  EXPECT_EQ(holder->getTabbedButtonBar().getTabBackgroundColour(0), juce::Colour(0xff63a8ff));
  EXPECT_EQ(holder->getTabBarDepth(), 30);
  EXPECT_EQ(holder->getCurrentContentComponent(), &holder->auralizationTab());
  EXPECT_EQ(delegate->noiseComponent, &holder->auralizationTab());

  // Declared after the holder, so it would be destroyed before it at the end of the test. The
  // explicit holder.reset() below makes the callbacks arrive while this listener still exists.
  ChildDeletions deletions;
  std::vector<juce::Component*> expected;
  for (juce::Component* panel : holder->hiddenPanels()) {
    // A hidden panel has no parent component, so it is the holder's ownership, not the component
    // tree, that keeps it alive and deletes it.
    EXPECT_EQ(panel->getParentComponent(), nullptr);
    EXPECT_FALSE(holder->isParentOf(panel));
    panel->addComponentListener(&deletions);
    // Inserting at the front builds the reverse of the order in which hiddenPanels() lists them.
    expected.insert(expected.begin(), panel);
  }
  holder->auralizationTab().addComponentListener(&deletions);
  expected.push_back(&holder->auralizationTab());

  // Counted with the holder registered; destroying it must take away one entry and leave the
  // others.
  const int listeners = internals(*delegate).listeners.size();
  holder.reset();
  EXPECT_EQ(deletions.order, expected) << "the panels go in reverse order, the tab last";
  EXPECT_EQ(internals(*delegate).listeners.size(), listeners - 1);
}

// Unlike the page itself, the tab also refreshes when playback starts or stops and when an
// equaliser cell changes.
TEST_F(TestingPage, TabHolderRefreshesTheTabOnItsChangeTypes) {
  DisplayComponentAudio holder(*delegate);
  auto& distance = holder.auralizationTab().child<juce::Label>(NoiseComponent::micDistanceValue);
  for (const auto& [type, refreshes] :
       std::vector<std::pair<int, bool>>{{CALDelegate::mixerChanged, false},
                                         {CALDelegate::analysisChanged, true},
                                         {CALDelegate::eqCellChanged, true},
                                         {CALDelegate::playbackStarted, true},
                                         {CALDelegate::playbackStopped, true},
                                         {CALDelegate::positionsChanged, false}}) {
    const juce::String before = distance.getText();
    // A different distance for each type, so the label can match only if this very notification
    // refreshed it; a text left over from an earlier type would not pass.
    internals(*delegate).workingState.noise.mic_LR_dist[0] = static_cast<float>(100 + type);
    delegate->notifyListeners(type);
    EXPECT_EQ(distance.getText(), refreshes ? juce::String(100 + type) + " mm" : before) << type;
  }
}

TEST_F(TestingPage, PageLeavesTheListenersWhenDestroyed) {
  build();
  EXPECT_EQ(internals(*delegate).listeners.size(), 2);  // the page and its tab holder
  EXPECT_EQ(delegate->audioComponent, page.get());
  EXPECT_TRUE(page->isFirstTabShown());
  // Destroying the page also destroys its tab holder. Both listeners must go and both of the
  // delegate's pointers must be cleared, or a later notification would reach destroyed components.
  page.reset();
  EXPECT_EQ(internals(*delegate).listeners.size(), 0);
  EXPECT_EQ(delegate->audioComponent, nullptr);
  EXPECT_EQ(delegate->noiseComponent, nullptr);
}

}  // namespace

namespace {

// Checks that each state can be drawn and yields a snapshot, not what the picture looks like. The
// playing state is drawn in mode 2, which the loop leaves set.
TEST_F(TestingPage, Snapshots) {
  setLoudspeakers(5);
  build();
  for (int mode : {0, 1, 2}) {
    internals(*delegate).workingState.noise.mode = mode;
    page->updateGUI();
    EXPECT_FALSE(testsupport::saveSnapshot(*page, "testing_page_mode" + std::to_string(mode)).empty());
  }
  internals(*delegate).testSignalPlaying = true;
  page->updateGUI();
  EXPECT_FALSE(testsupport::saveSnapshot(*page, "testing_page_playing").empty());
  internals(*delegate).testSignalPlaying = false;
}

// Stop closes the tracker's link before the controller stops playback.
TEST_F(TestingPage, StopClosesTheTrackerLinkBeforePlaybackStops) {
  auto tracker = std::make_shared<sim::HeadTracker>();
  // Installed before the page is built, so that the tab's tracker driver works with the simulated
  // tracker from the start.
  Midi::installPortBackend(tracker);
  setLoudspeakers(2);
  build();
  NoiseComponent& tab = page->tabHolder().auralizationTab();
  // Both listeners write into this one log, which is what makes the order between the tracker's
  // link and the controller's changes visible.
  std::vector<std::string> events;
  struct States : Midi::TrackerDriver::Listener {
    explicit States(std::vector<std::string>& log) : events(log) {}
    void trackerOrientationChanged(float, float, float) override {}
    void trackerQuaternionChanged(float, float, float, float) override {}
    void trackerStateChanged(int state) override { events.push_back("link " + std::to_string(state)); }
    std::vector<std::string>& events;
  } states(events);
  struct Changes : CALDelegate::Listener {
    explicit Changes(std::vector<std::string>& log) : events(log) {}
    void delegateChanged(int type) override { events.push_back("change " + std::to_string(type)); }
    std::vector<std::string>& events;
  } changes(events);
  tab.trackerDriver.addListener(&states);
  ASSERT_TRUE(tab.trackerDriver.openPorts());
  // With the flag set, the click below is a stop. No stream is needed for that.
  internals(*delegate).testSignalPlaying = true;
  page->updateGUI();
  delegate->addListener(&changes);
  // Drops what opening the ports has logged, so the log holds just what the click causes.
  events.clear();
  page->child<juce::Button>(AudioComponent::startStopButton).triggerClick();
  // triggerClick() posts a message instead of clicking at once, so nothing happens until the loop
  // runs.
  juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
  // Closed, and found again at once, as the tracker is still there.
  EXPECT_EQ(events, (std::vector<std::string>{"link 0", "link 1", "change 9"}));
  EXPECT_FALSE(delegate->testSignalPlays());
  EXPECT_FALSE(page->child<juce::Button>(AudioComponent::startStopButton).getToggleState());
  // The delegate outlives this function while the listener is a local object, so it has to be
  // taken off the list here.
  delegate->removeListener(&changes);
  // The driver still has the local states object as its listener, and its ports come from the
  // simulated backend. The page therefore goes before the one leaves scope and the other is
  // uninstalled.
  page.reset();
  Midi::installPortBackend(nullptr);
}

}  // namespace
