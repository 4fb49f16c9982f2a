/*
 * Drives the outputs tab through its own controls and compares three places that have to agree:
 * what the tab shows, the calibration record in the program's state, and the calibration read back
 * from a simulated box. Small helpers play the user's part, and a fixture reaches the tab, its
 * strips and the output behind each strip. Controls are mostly set with synchronous notification,
 * so an edit has been handled by the time the next check runs; the channel-link popup posts its
 * notification and needs the message loop to run first. Tests that change the record directly have
 * to refresh or update the tab before its controls show it.
 */
#include <cmath>

#include "FreqSlider.h"
#include "QFactorSlider.h"
#include "VOQOutputsComponent.h"
#include "tab_test_support.h"

namespace {

// Calibration as the box holds it.
voq_calibration boxCalibration(VOQDeviceState& state) {
  // Zeroed first, and the read is checked with EXPECT, so a failed read is reported but the caller
  // still gets a calibration to compare. Each call asks the box again: a copy taken before an edit
  // does not show that edit.
  voq_calibration calibration{};
  EXPECT_EQ(voq_get_calibration(state.deviceHandle, &calibration), VOQ_OK);
  return calibration;
}

// Types must match exactly, the numbers only within a margin, because values pass through sliders
// and the box on their way. 1000.4 Hz counts as 1000 Hz, 1000.5 Hz does not.
bool sameCell(const voq_eq_cell& a, const voq_eq_cell& b) {
  return a.type == b.type && std::fabs(a.freq_Hz - b.freq_Hz) < 0.5f &&
         std::fabs(a.gain_dB - b.gain_dB) < 0.01f && std::fabs(a.Q - b.Q) < 0.01f;
}

// A tick or untick in a band's channel-link popup, as the user makes it, and
// the notification it posts.
void clickLink(VOQChannelComponent& strip, int band, int channel) {
  // Menu ids are the strip number plus one, since a popup result of 0 means it was closed without
  // a choice. Calling the handler directly avoids opening a real popup; the 20 ms of message loop
  // then deliver what it posted, without which the links would still look unchanged.
  strip.band(band).linkMenu().popupMenuFinished(channel + 1);
  juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
}

// Undoes the id offset, so the result holds strip numbers from 0. They come in menu order, which
// is why the expected lists are written in ascending order.
std::vector<int> tickedChannels(VOQChannelComponent& strip, int band) {
  std::vector<int> ticked;
  auto& menu = strip.band(band).linkMenu();
  for (int i = 0; i < menu.getNumItems(); ++i)
    if (menu.getItem(i).isTicked) ticked.push_back(menu.getItem(i).itemId - 1);
  return ticked;
}

// Edits a band as the user does, one control after another.
void editBand(VOQEQComponent& band, const voq_eq_cell& cell) {
  // Ids are type plus one because a combo box uses 0 for no selection: a bell of type 1 is id 2.
  // Each of these four calls notifies before it returns, so one band edit is handled as four
  // separate changes, with the cell half old and half new in between.
  band.typeMenu().setSelectedId(cell.type + 1, juce::sendNotificationSync);
  band.frequencySlider().setValue(cell.freq_Hz, juce::sendNotificationSync);
  band.gainSlider().setValue(cell.gain_dB, juce::sendNotificationSync);
  band.qSlider().setValue(cell.Q, juce::sendNotificationSync);
}

}  // namespace

// Names used throughout: a strip is a column on the screen, an output is a connector of the box,
// both counted from 0. They differ as soon as the format leaves outputs out, so box and record are
// indexed through outputOf().
class OutputsTab : public ConfigurationApp {
 protected:
  // The persona goes in before start(), so that the program meets the chosen model when it
  // connects.
  void startWith(uint16_t model) {
    box.setPersona(sim::defaultPersona(model));
    start();
  }
  VOQOutputsComponent& tab() { return mainComponent().outputs(); }
  VOQChannelComponent& strip(int i) { return tab().channels().strip(i); }
  int outputOf(int strip) { return delegate().deviceOutputOf(strip); }
};

// VOQ08A with "5-I" and subwoofer: FL, FR, FC, RL, RR on outputs 1 to 5 and
// SUB on output 8, a subwoofer output that carries no channel of the format.
TEST_F(OutputsTab, StripsFollowTheLoudspeakerFormat) {
  start();
  ASSERT_EQ(state().currentSetup.speaker_format.speaker_fmt, 11);
  auto& channels = tab().channels();
  ASSERT_EQ(channels.getNumStrips(), 6);
  const juce::StringArray names{"FL", "FR", "FC", "RL", "RR", "SUB"};
  // Zero-based, so the step from 4 to 7 is where strip number and output number part: strip 5
  // edits output 7.
  const int outputs[] = {0, 1, 2, 3, 4, 7};
  const int bands = static_cast<int>(state().currentCalibration.num_eq);
  ASSERT_EQ(bands, 10);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    auto& s = strip(i);
    EXPECT_EQ(s.nameLabel().getText(), names[i]);
    EXPECT_EQ(outputOf(i), outputs[i]);
    // Strips stand edge to edge: strip 5 begins at x = 1100 and ends at 1320.
    EXPECT_EQ(s.getBounds(), juce::Rectangle<int>(220 * i, 0, 220, channels.getHeight()));
    // Only outputs carrying a channel of the format choose a speaker size.
    EXPECT_EQ(s.speakerSizeMenu().isVisible(), i < 5);
    EXPECT_EQ(s.getBandCount(), bands);
    for (int b = 0; b < bands; ++b) {
      ASSERT_TRUE(s.band(b).isVisible());
      EXPECT_EQ(s.band(b).linkMenu().getNumItems(), 6);
      // An unlinked band ticks just its own strip.
      EXPECT_EQ(tickedChannels(s, b), std::vector<int>{i});
    }
    EXPECT_FLOAT_EQ(static_cast<float>(s.gainSlider().getValue()),
                    state().currentCalibration.outputs[outputs[i]].gain_dB);
  }
  juce::StringArray listed;
  juce::Array<int> kinds;
  delegate().buildOutputChannelList(listed, kinds);
  EXPECT_EQ(kinds, juce::Array<int>({0, 0, 0, 0, 0, VOQDelegate::otherSubOutput}));
  // One row of 120 for the strip's head and one for each band: with 10 bands, 11 * 120 = 1320. A
  // taller viewport stretches the area to its own height instead.
  EXPECT_EQ(channels.getHeight(),
            juce::jmax((bands + 1) * 120, tab().channelViewport().getMaximumVisibleHeight()));
}

TEST_F(OutputsTab, StripEditsSendTheirOutput) {
  start();
  auto& fr = strip(1);
  // The lowest position reads "Mute" but is stored and sent as an ordinary number, -20.1 dB, as
  // checked below.
  fr.gainSlider().setValue(fr.gainSlider().getMinimum(), juce::sendNotificationSync);
  EXPECT_EQ(fr.gainSlider().getTextFromValue(fr.gainSlider().getValue()), "Mute");
  fr.speakerSizeMenu().setSelectedId(3, juce::sendNotificationSync);  // "Small 2 Loudspeaker"
  fr.delaySlider().setValue(12.34, juce::sendNotificationSync);
  fr.polarityButton().setToggleState(true, juce::sendNotificationSync);

  const auto& record = state().currentCalibration.outputs[1];
  EXPECT_FLOAT_EQ(record.gain_dB, -20.1f);
  EXPECT_EQ(record.spk_size, 2);
  EXPECT_NEAR(record.delay_ms, 12.34f, 1e-4f);
  EXPECT_EQ(record.polarity, 1);
  // Read after the four edits, which were sent synchronously. The delay is given a wider margin
  // here than in the record.
  const auto sent = boxCalibration(state()).outputs[1];
  EXPECT_NEAR(sent.gain_dB, -20.1f, 1e-4f);
  EXPECT_EQ(sent.spk_size, 2);
  EXPECT_NEAR(sent.delay_ms, 12.34f, 0.01f);
  EXPECT_EQ(sent.polarity, 1);
  EXPECT_EQ(boxCalibration(state()).outputs[0].polarity, 0);  // the strip's output only
  EXPECT_TRUE(box.violationLog().empty());
}

// The sixteenth output keeps its loudspeaker size in the record while the
// box gets the menu's.
TEST_F(OutputsTab, SixteenthOutputKeepsItsSizeInTheRecord) {
  startWith(VOQ_MODEL_VOQ16A);
  const int sub = tab().channels().getNumStrips() - 1;
  ASSERT_EQ(outputOf(sub), 15);
  EXPECT_FALSE(strip(sub).speakerSizeMenu().isVisible());
  // The record gets 0 and the menu moves to id 3 without notifying, so the two disagree before
  // anything is sent. The gain edit then sends the output: the box receives the menu's size, 3 - 1
  // = 2, while the record keeps 0 and takes only the gain.
  state().currentCalibration.outputs[15].spk_size = 0;
  strip(sub).speakerSizeMenu().setSelectedId(3, juce::dontSendNotification);
  strip(sub).gainSlider().setValue(-4.0, juce::sendNotificationSync);
  EXPECT_EQ(state().currentCalibration.outputs[15].spk_size, 0);
  EXPECT_FLOAT_EQ(state().currentCalibration.outputs[15].gain_dB, -4.0f);
  EXPECT_EQ(boxCalibration(state()).outputs[15].spk_size, 2);
}

TEST_F(OutputsTab, BandEditsAreSentForTheStripsOutput) {
  start();
  auto& band = strip(2).band(3);
  const voq_eq_cell bell{1, 1000.0f, -3.5f, 2.0f};
  editBand(band, bell);
  EXPECT_TRUE(sameCell(state().currentCalibration.outputs[2].eq[3], bell));
  EXPECT_TRUE(sameCell(boxCalibration(state()).outputs[2].eq[3], bell));

  // "Off" greys every slider with its label and is still sent.
  band.typeMenu().setSelectedId(1, juce::sendNotificationSync);
  for (auto* slider : {&band.frequencySlider(), &band.gainSlider(), &band.qSlider()})
    EXPECT_FALSE(slider->isEnabled());
  // The labels are found by type among the band's direct children, so one added later is covered
  // without naming it here.
  for (auto* child : band.getChildren())
    if (auto* label = dynamic_cast<juce::Label*>(child)) {
      EXPECT_FALSE(label->isEnabled()) << label->getText();
    }
  EXPECT_EQ(boxCalibration(state()).outputs[2].eq[3].type, 0);
}

TEST_F(OutputsTab, TypesEnableTheSlidersTheyUse) {
  start();
  auto& band = strip(0).band(0);
  // Which sliders a type leaves enabled. Frequency has no column because it is expected to stay
  // enabled in every row.
  struct Row {
    const char* text;
    bool gain, q;
  };
  for (const Row& row : {Row{"Bell", true, true}, Row{"AP 2", false, true},
                         Row{"HP with Q (12dB/o)", false, true}, Row{"LS with Q (12dB/o)", true, true},
                         Row{"LS (12dB/o)", true, false}, Row{"LP LR (12dB/o)", false, false}}) {
    SCOPED_TRACE(row.text);
    auto& menu = band.typeMenu();
    // Items are looked up by their text, so the rows do not depend on menu order. No item can have
    // id 0, so 0 left after the loop means the text was not found, and the test stops at that row.
    int id = 0;
    for (int i = 0; i < menu.getNumItems(); ++i)
      if (menu.getItemText(i) == row.text) id = menu.getItemId(i);
    ASSERT_NE(id, 0);
    menu.setSelectedId(id, juce::sendNotificationSync);
    EXPECT_TRUE(band.frequencySlider().isEnabled());
    EXPECT_EQ(band.gainSlider().isEnabled(), row.gain);
    EXPECT_EQ(band.qSlider().isEnabled(), row.q);
  }
  // Loading a cell picks the menu item by type, here type 15, without the user touching the menu.
  band.loadCell({15, 3000.0f, 2.0f, 1.0f});
  EXPECT_EQ(band.typeMenu().getText(), "HS(18dB/o) B");
  EXPECT_EQ(band.typeMenu().getNumItems(), 33);
}

// The scenario of linking bands across strips on a 16-output box ("5-I + 4H"
// with subwoofer: ten strips).
TEST_F(OutputsTab, ChannelLinksGroupCopyAndClear) {
  startWith(VOQ_MODEL_VOQ16A);
  auto& channels = tab().channels();
  ASSERT_GE(channels.getNumStrips(), 8);
  // The two cells differ in every value, so a later comparison tells whose band was copied.
  const voq_eq_cell cell0{1, 500.0f, 3.0f, 1.5f}, cell6{2, 120.0f, -4.0f, 1.0f};
  editBand(strip(0).band(0), cell0);
  editBand(strip(6).band(0), cell6);

  // Strip 0 ticks strip 2: both in group 16, strip 2 takes strip 0's band.
  clickLink(strip(0), 0, 2);
  // The band comes first and the strip second. The result is a group number shared by the linked
  // strips, or -1 for a strip that is not linked in that band.
  EXPECT_EQ(channels.linkGroup(0, 0), 16);
  EXPECT_EQ(channels.linkGroup(0, 2), 16);
  EXPECT_EQ(tickedChannels(strip(0), 0), (std::vector<int>{0, 2}));
  EXPECT_EQ(tickedChannels(strip(2), 0), (std::vector<int>{0, 2}));
  EXPECT_TRUE(sameCell(strip(2).getEQCell(0), cell0));
  EXPECT_TRUE(sameCell(boxCalibration(state()).outputs[outputOf(2)].eq[0], cell0));

  // A change in strip 2 reaches strip 0 and both outputs.
  strip(2).band(0).gainSlider().setValue(-6.0, juce::sendNotificationSync);
  EXPECT_FLOAT_EQ(static_cast<float>(strip(0).band(0).gainSlider().getValue()), -6.0f);
  // A copy of the box's calibration at this moment. The edit in strip 2 must have been sent for
  // both outputs by now.
  auto onBox = boxCalibration(state());
  EXPECT_FLOAT_EQ(onBox.outputs[outputOf(0)].eq[0].gain_dB, -6.0f);
  EXPECT_FLOAT_EQ(onBox.outputs[outputOf(2)].eq[0].gain_dB, -6.0f);
  // Bands are linked one by one.
  EXPECT_EQ(channels.linkGroup(1, 0), -1);
  EXPECT_EQ(tickedChannels(strip(0), 1), std::vector<int>{0});

  // Strip 0 is already in group 16, so its tick adds strip 4 to that group. Strip 6 below has no
  // group yet, so its first tick opens a new one, 17.
  clickLink(strip(0), 0, 4);
  EXPECT_EQ(channels.linkGroup(0, 4), 16);
  EXPECT_EQ(tickedChannels(strip(2), 0), (std::vector<int>{0, 2, 4}));
  clickLink(strip(6), 0, 7);
  EXPECT_EQ(channels.linkGroup(0, 6), 17);
  EXPECT_EQ(channels.linkGroup(0, 7), 17);

  // Strip 6 ticks strip 4: it moves from group 16 to 17 and takes strip 6's band.
  clickLink(strip(6), 0, 4);
  EXPECT_EQ(channels.linkGroup(0, 4), 17);
  // Group 16 loses strip 4 but still has two members, so it stays. Compare the end of the
  // scenario, where a group of one dissolves.
  EXPECT_EQ(tickedChannels(strip(0), 0), (std::vector<int>{0, 2}));
  EXPECT_EQ(tickedChannels(strip(2), 0), (std::vector<int>{0, 2}));
  EXPECT_EQ(tickedChannels(strip(4), 0), (std::vector<int>{4, 6, 7}));
  EXPECT_EQ(tickedChannels(strip(7), 0), (std::vector<int>{4, 6, 7}));
  EXPECT_TRUE(sameCell(strip(4).getEQCell(0), cell6));
  EXPECT_TRUE(sameCell(boxCalibration(state()).outputs[outputOf(4)].eq[0], cell6));

  // Strip 6 unticks strip 7: it leaves the group.
  clickLink(strip(6), 0, 7);
  EXPECT_EQ(channels.linkGroup(0, 7), -1);
  // The strip that left is back to its own tick alone, and the ticks of the remaining members must
  // drop it too.
  EXPECT_EQ(tickedChannels(strip(7), 0), std::vector<int>{7});
  EXPECT_EQ(tickedChannels(strip(4), 0), (std::vector<int>{4, 6}));

  // Unticking its own item takes strip 2 out; group 16 is left with strip 0
  // alone and dissolves.
  clickLink(strip(2), 0, 2);
  EXPECT_EQ(tickedChannels(strip(2), 0), std::vector<int>{2});
  EXPECT_EQ(tickedChannels(strip(0), 0), std::vector<int>{0});
  EXPECT_EQ(channels.linkGroup(0, 2), -1);
  EXPECT_EQ(channels.linkGroup(0, 0), -1);

  // Any update clears every link.
  delegate().refreshOutputs();
  for (int c = 0; c < channels.getNumStrips(); ++c) {
    EXPECT_EQ(channels.linkGroup(0, c), -1);
    EXPECT_EQ(tickedChannels(channels.strip(c), 0), std::vector<int>{c});
  }
}

TEST_F(OutputsTab, LeftColumnSendsBassManagementAndEqualiserGain) {
  start();
  auto& lfe = tab().lfeSlider();
  // The lowest position is off and goes to the box as -96 dB. Half a step above it is the first
  // real gain, -10 dB. The subsonic filter below works alike: off is sent as 0 Hz, and one step up
  // as 20 Hz.
  lfe.setValue(lfe.getMinimum(), juce::sendNotificationSync);
  EXPECT_EQ(lfe.getTextFromValue(lfe.getValue()), "OFF");
  EXPECT_FLOAT_EQ(boxCalibration(state()).lfe_gain_dB, -96.0f);
  lfe.setValue(lfe.getMinimum() + 0.5, juce::sendNotificationSync);
  EXPECT_FLOAT_EQ(boxCalibration(state()).lfe_gain_dB, -10.0f);

  auto& subsonic = tab().subsonicSlider();
  subsonic.setValue(subsonic.getMinimum(), juce::sendNotificationSync);
  EXPECT_EQ(subsonic.getTextFromValue(subsonic.getValue()), "OFF");
  EXPECT_FLOAT_EQ(boxCalibration(state()).subsonic_freq_Hz, 0.0f);
  subsonic.setValue(subsonic.getMinimum() + 1, juce::sendNotificationSync);
  EXPECT_FLOAT_EQ(boxCalibration(state()).subsonic_freq_Hz, 20.0f);

  tab().limiterMenu().setSelectedId(2, juce::sendNotificationSync);  // "SUB ONLY"
  tab().subOverheadSlider().setValue(-3.5, juce::sendNotificationSync);
  tab().bassGainSlider().setValue(2.5, juce::sendNotificationSync);
  tab().eqGainSlider().setValue(-1.5, juce::sendNotificationSync);
  // One read after four edits, so it also shows that a later edit did not undo an earlier one. The
  // limiter menu has the usual offset: id 2 is sent as 1.
  auto onBox = boxCalibration(state());
  EXPECT_EQ(onBox.limiter, 1);
  EXPECT_FLOAT_EQ(onBox.sub_overhead_dB, -3.5f);
  EXPECT_FLOAT_EQ(onBox.bass_trim_dB, 2.5f);
  EXPECT_FLOAT_EQ(onBox.eq_on_gain_dB, -1.5f);
  EXPECT_FLOAT_EQ(state().currentCalibration.eq_on_gain_dB, -1.5f);

  // "HP off" sends crossover 2 whole, with the frequency not sent before.
  auto& x2 = tab().crossover(1);
  // Neither value is announced, so nothing is sent until the "HP off" toggle, which has to gather
  // the whole crossover from its controls. Unlike the type, size and limiter menus, ids here are
  // the order itself: id 5 is sent as 5.
  x2.order.setSelectedId(5, juce::dontSendNotification);
  x2.frequency.setValue(150, juce::dontSendNotification);
  x2.hpOff.setToggleState(true, juce::sendNotificationSync);
  onBox = boxCalibration(state());
  EXPECT_EQ(onBox.xover[1].order, 5);
  EXPECT_FLOAT_EQ(onBox.xover[1].cutoff_Hz, 150.0f);
  EXPECT_EQ(onBox.xover[1].hp_off, 1);
  EXPECT_EQ(onBox.xover[1].lp_off, 0);
  EXPECT_TRUE(box.violationLog().empty());

  // Reloaded, off values sit at the lowest positions and double-click returns there.
  lfe.setValue(lfe.getMinimum(), juce::sendNotificationSync);
  subsonic.setValue(subsonic.getMinimum(), juce::sendNotificationSync);
  // Puts the record back into the controls, so -96 dB and 0 Hz have to be turned into the lowest
  // slider positions again.
  delegate().refreshOutputs();
  for (juce::Slider* slider : {&lfe, &subsonic}) {
    EXPECT_EQ(slider->getTextFromValue(slider->getValue()), "OFF");
    EXPECT_TRUE(slider->isDoubleClickReturnEnabled());
    EXPECT_DOUBLE_EQ(slider->getDoubleClickReturnValue(), slider->getMinimum());
  }
}

// A crossover read with order 0 (off, which the box cannot be sent) keeps
// edits in the record until an order is chosen; nothing is refused or asked.
TEST_F(OutputsTab, CrossoverWithoutOrderIsSentOnceAnOrderIsChosen) {
  start();
  // Changed in the record only, then shown by the refresh. Order 0 leaves the menu with nothing
  // selected, which a combo box also reports as id 0.
  state().currentCalibration.xover[0].order = 0;
  delegate().refreshOutputs();
  auto& x1 = tab().crossover(0);
  EXPECT_EQ(x1.order.getSelectedId(), 0);
  // Drops the requests made by starting up, so the empty log below speaks of the next two edits
  // alone.
  box.clearLogs();
  x1.frequency.setValue(95, juce::sendNotificationSync);
  x1.lpInv.setToggleState(true, juce::sendNotificationSync);
  EXPECT_TRUE(box.requestLog().empty());
  EXPECT_FLOAT_EQ(state().currentCalibration.xover[0].cutoff_Hz, 95.0f);
  EXPECT_EQ(state().currentCalibration.xover[0].lp_inv, 1);
  EXPECT_TRUE(state().connected());

  // Choosing an order sends the crossover whole: the 95 Hz and the inversion that waited in the
  // record go out with it.
  x1.order.setSelectedId(3, juce::sendNotificationSync);
  const auto onBox = boxCalibration(state());
  EXPECT_EQ(onBox.xover[0].order, 3);
  EXPECT_FLOAT_EQ(onBox.xover[0].cutoff_Hz, 95.0f);
  EXPECT_EQ(onBox.xover[0].lp_inv, 1);
}

TEST_F(OutputsTab, FailedWritesAskToReconnectAndSendAgain) {
  start();
  box.setPresence(sim::Presence::Absent);
  // Set before the edit, because the alert comes up inside the synchronous setValue() below. The
  // callback brings the box back while the alert is being answered, so that Retry finds it and the
  // delay is sent after all.
  ui->expectAlert(communicationError, "*", "Retry",
                  [this](juce::Component*) { box.setPresence(sim::Presence::Application); });
  strip(0).delaySlider().setValue(-7.5, juce::sendNotificationSync);
  // Stops here if the reconnection failed, since the next line reads from the box.
  ASSERT_TRUE(state().connected());
  EXPECT_NEAR(boxCalibration(state()).outputs[0].delay_ms, -7.5f, 0.01f);

  // Offline, edits change only the record.
  box.setPresence(sim::Presence::Absent);
  ui->expectAlert(communicationError, "*", "Go to Offline Mode");
  tab().eqGainSlider().setValue(3.0, juce::sendNotificationSync);
  EXPECT_FALSE(state().connected());
  // No alert is expected for this edit: the program is offline by now, and the change goes to the
  // record without trying the box.
  strip(0).band(0).gainSlider().setValue(4.0, juce::sendNotificationSync);
  EXPECT_FLOAT_EQ(state().currentCalibration.eq_on_gain_dB, 3.0f);
  EXPECT_FLOAT_EQ(state().currentCalibration.outputs[0].eq[0].gain_dB, 4.0f);
}

TEST_F(OutputsTab, VOQ02AHasNoSubwooferOrBassManagement) {
  startOffline("VOQ 2");
  auto& limiter = tab().limiterMenu();
  ASSERT_EQ(limiter.getNumItems(), 2);
  EXPECT_EQ(limiter.getItemText(0), "OFF");
  EXPECT_EQ(limiter.getItemText(1), "ALL");
  // "ALL" keeps id 3 although this menu has only two items, so the stored value is 2 as on larger
  // models. Choosing by position would give a different number.
  limiter.setSelectedId(3, juce::sendNotificationSync);
  EXPECT_EQ(state().currentCalibration.limiter, 2);
  EXPECT_FALSE(tab().subOverheadSlider().isVisible());
  EXPECT_FALSE(tab().bassGainSlider().isVisible());
  EXPECT_FALSE(tab().crossover(0).order.isVisible());
  EXPECT_TRUE(tab().eqGainSlider().isVisible());
  ASSERT_EQ(tab().channels().getNumStrips(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(strip(i).speakerSizeMenu().isVisible());
    // The button sits on the "Gain/Delay" row.
    EXPECT_EQ(strip(i).polarityButton().getY(), 24);
    EXPECT_EQ(strip(i).gainSlider().getY(), 48);
  }
}

TEST_F(OutputsTab, ChannelAreaGrowsWithStripsAndBands) {
  start();
  // Three bands give (3 + 1) * 120 = 480 in height, and five strips give 5 * 220 = 1100 in width.
  // The tab is then updated by hand with five names and kinds, which leaves out the subwoofer
  // strip that the program's own list would add.
  state().currentCalibration.num_eq = 3;
  voq_calibration view;
  delegate().buildOutputCalibrationView(view);
  tab().update({"FL", "FR", "FC", "RL", "RR"}, view, {0, 0, 0, 0, 0});
  auto& channels = tab().channels();
  ASSERT_EQ(channels.getNumStrips(), 5);
  EXPECT_EQ(channels.strip(4).getBounds(), juce::Rectangle<int>(880, 0, 220, 480));
  EXPECT_EQ(channels.getWidth(), juce::jmax(1100, tab().channelViewport().getMaximumVisibleWidth()));
  EXPECT_EQ(channels.getHeight(), 480);
  // The fourth band still exists after the update but is hidden, so indexing it is allowed.
  EXPECT_FALSE(channels.strip(0).band(3).isVisible());

  // A tall tab stretches the area to fill the viewport. Made low again, the area must return to
  // the 480 its bands need rather than keep the stretched height or shrink with the tab.
  tab().setSize(tab().getWidth(), 900);
  EXPECT_EQ(channels.getHeight(), juce::jmax(480, tab().channelViewport().getMaximumVisibleHeight()));
  EXPECT_GT(channels.getHeight(), 480);
  tab().setSize(tab().getWidth(), 300);
  EXPECT_EQ(channels.getHeight(), 480);
}

// Dragged and typed values snap to steps that grow with the value.
TEST(EqualiserSliders, SnapToTheirSteps) {
  // The results fit steps that widen upwards: 412.5 lies halfway between 410 and 415 and goes up,
  // 1234 goes to 1240 where steps of 10 would give 1230, and 12345 goes to 12300 as with steps of
  // 100.
  FreqSlider frequency;
  frequency.setRange(20, 20000, 1);
  const std::pair<double, double> frequencies[] = {{2960, 2950}, {3010, 3000}, {3030, 3050},
                                                   {1234, 1240}, {250.4, 250}, {199.6, 200},
                                                   {412.5, 415}, {777, 780},   {12345, 12300}};
  for (const auto& [in, out] : frequencies)
    EXPECT_DOUBLE_EQ(frequency.snapValue(in, juce::Slider::notDragging), out) << in;
  QFactorSlider q;
  // Likewise for Q: 0.74 goes to 0.7 in tenths, 5.13 to 5.2 as with steps of 0.2, and 12.6 to 12.5
  // as with halves. The small margin is there because tenths have no exact binary form.
  const std::pair<double, double> qs[] = {{0.74, 0.7}, {5.13, 5.2}, {12.6, 12.5}, {4.0, 4.0}, {10.1, 10.0}};
  for (const auto& [in, out] : qs) EXPECT_NEAR(q.snapValue(in, juce::Slider::notDragging), out, 1e-9) << in;
}

TEST_F(OutputsTab, EqualiserSlidersPlaceAndTypeValuesAsTheyShould) {
  start();
  auto& band = strip(0).band(0);
  // Id 2 is the bell, which uses gain and Q as well as frequency.
  band.typeMenu().setSelectedId(2, juce::sendNotificationSync);
  auto& frequency = band.frequencySlider();
  // 2000 Hz in the middle: position p shows 20 + 19980 p^(1/k).
  const double k = std::log(0.5) / std::log(1980.0 / 19980.0);
  for (double p : {0.25, 0.5, 0.75})
    EXPECT_NEAR(frequency.proportionOfLengthToValue(p), 20 + 19980 * std::pow(p, 1 / k), 1e-6) << p;
  EXPECT_NEAR(frequency.proportionOfLengthToValue(0.5), 2000, 1e-6);
  // Worked by hand, independent of the formula above: 0.5^(1/k) is 1980/19980 = 0.0991, and 0.25
  // is 0.5 twice over, so 0.0991 squared = 0.00982. Times 19980 that is 196, plus 20 gives 216 Hz.
  EXPECT_NEAR(frequency.proportionOfLengthToValue(0.25), 216, 0.5);
  EXPECT_NEAR(frequency.proportionOfLengthToValue(0.75), 7675, 0.5);
  EXPECT_NEAR(band.qSlider().proportionOfLengthToValue(0.5), 5.15, 1e-9);

  // Typed text is snapped like a dragged value, and the snapped 1240 is what reaches the box, not
  // the 1234 typed.
  tabtest::typeValue(frequency, "1234");
  EXPECT_DOUBLE_EQ(frequency.getValue(), 1240);
  EXPECT_FLOAT_EQ(boxCalibration(state()).outputs[0].eq[0].freq_Hz, 1240.0f);
  tabtest::typeValue(band.qSlider(), "12.6");
  EXPECT_NEAR(band.qSlider().getValue(), 12.5, 1e-9);
}

TEST_F(OutputsTab, Picture) {
  start();
  // A few bands in use and one link, as a user would have them.
  auto& calibration = state().currentCalibration;
  // Written straight into the record, so the refresh below is needed before the strips show it.
  // Outputs 0 and 1 get the same cell, so linking them copies nothing new.
  calibration.outputs[0].eq[0] = {1, 63.0f, -4.5f, 4.3f};
  calibration.outputs[1].eq[0] = {1, 63.0f, -4.5f, 4.3f};
  calibration.outputs[2].eq[1] = {3, 8000.0f, 2.0f, 0.7f};
  calibration.outputs[7].eq[0] = {22, 120.0f, 0.0f, 0.7f};
  calibration.outputs[3].gain_dB = -2.5f;
  calibration.outputs[4].gain_dB = -2.5f;
  delegate().refreshOutputs();
  // Must follow the refresh, which clears every link.
  clickLink(strip(0), 0, 1);
  mainComponent().setCurrentTabIndex(VOQMainComponent::outputsIndex);
  testsupport::saveSnapshot(window(), "configuration-outputs");
}

// At the smallest window the left column does not fit: it scrolls, and every
// control of it, the bass gain slider last, comes whole into view.
TEST_F(OutputsTab, LeftColumnScrollsEveryControlIntoViewAtTheSmallestWindow) {
  start();
  mainComponent().setCurrentTabIndex(VOQMainComponent::outputsIndex);
  using MainWindow = VOQControllerApplication::MainWindow;
  window().setSize(MainWindow::minimumWidth, MainWindow::minimumHeight);
  tabtest::pump();

  auto& view = tab().leftColumnViewport();
  auto& column = *view.getViewedComponent();
  // The tab must lie inside the window first; otherwise a control could be inside the viewport and
  // still be off the window.
  ASSERT_TRUE(window().getLocalBounds().contains(window().getLocalArea(&tab(), tab().getLocalBounds())));
  EXPECT_EQ(view.getHeight(), tab().getHeight());
  // If the column fitted without scrolling, the loop below would show nothing about scrolling.
  ASSERT_LT(view.getViewHeight(), column.getHeight());
  EXPECT_GE(view.getViewWidth(), column.getWidth()) << "the column is cut at its side";
  EXPECT_LE(view.getRight(), tab().channelViewport().getX());
  // Further than the column can scroll; the viewport limits it to the lowest position, so the
  // picture shows the column's end.
  view.setViewPosition(0, column.getHeight());
  testsupport::saveSnapshot(window(), "configuration-outputs-smallest-window");

  for (auto* control : column.getChildren()) {
    if (!control->isVisible()) continue;
    const auto area = control->getBounds();
    // Asks for the control's corner at the top of the view. Near the end of the column the
    // viewport stops earlier and the control sits lower, so the check is that its whole area is
    // visible, not where it lands.
    view.setViewPosition(area.getPosition());
    EXPECT_TRUE(view.getViewArea().contains(area))
        << control->getName() << " at " << area.toString() << " outside " << view.getViewArea().toString();
  }
  const auto& bassGain = tab().bassGainSlider();
  // The loop walks direct children only, so the slider has to be one of them to have been covered.
  EXPECT_EQ(bassGain.getParentComponent(), &column);
}
