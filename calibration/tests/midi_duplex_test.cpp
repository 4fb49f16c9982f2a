// The MIDI port link against the simulated head tracker. Timer 0 is called
// directly; the framework's timer never fires here because no test pumps
// the message loop. The watchdog's silence is measured on the virtual clock.
#include <gtest/gtest.h>

#include <mutex>

#include "MidiDuplex.h"
#include "base/clock.h"
#include "sim/clock.h"
#include "sim/head_tracker.h"

namespace {

using sim::MidiBytes;
using sim::TrackerPresence;

// The two port names the link looks for. Found but unopened ports give state 1 under either name;
// open ports give state 3 under the first name and state 2 under the second.
constexpr char kPrimary[] = "Head Tracker";
constexpr char kAlternative[] = "Supperware Bootloader";

// Records what the link hands to a derived class.
class RecordingLink : public Midi::MidiDuplex {
 public:
  using MidiDuplex::MidiDuplex;
  // Releases the ports while the mutex and the lists below still exist; by the time the base
  // destructor runs they are gone, and a late message would have nowhere to go.
  ~RecordingLink() override { releasePorts(); }

  // States in the order they were announced, so a change of state that is missing here was a
  // silent one.
  std::vector<int> announced;  // message thread

  // Returns a copy made under the lock. Tests call waitUntilDelivered() first, so that no message
  // is still on its way when they look.
  std::vector<MidiBytes> sysEx() {
    std::lock_guard<std::mutex> lock(mutex);
    return sysExMessages;
  }
  std::vector<MidiBytes> others() {
    std::lock_guard<std::mutex> lock(mutex);
    return otherMessages;
  }

 protected:
  // Reads state() inside the callback, so the tests also require that the new state is set before
  // it is announced.
  void connectionStateChanged() override { announced.push_back(state()); }
  // A count of 0 still adds an entry, an empty one, which lets a test tell an empty SysEx from
  // none at all.
  void handleSysEx(const uint8_t* bytes, uint64_t count) override {
    std::lock_guard<std::mutex> lock(mutex);
    sysExMessages.emplace_back(bytes, bytes + count);
  }
  void handleMessage(const uint8_t* bytes, size_t count) override {
    std::lock_guard<std::mutex> lock(mutex);
    otherMessages.emplace_back(bytes, bytes + count);
  }

 private:
  std::mutex mutex;
  std::vector<MidiBytes> sysExMessages;
  std::vector<MidiBytes> otherMessages;
};

class MidiDuplexTest : public testing::Test {
 protected:
  void tick() { link.timerCallback(0); }

  // Declared first so that the virtual clock is in place before the link is made and outlives it.
  sim::VirtualClockScope clock;
  std::shared_ptr<sim::HeadTracker> tracker = std::make_shared<sim::HeadTracker>(TrackerPresence::Normal);
  RecordingLink link{kPrimary, kAlternative, tracker};
};

TEST_F(MidiDuplexTest, FindsTheTrackerOnATickAndOpensItUnderThePrimaryName) {
  EXPECT_EQ(link.state(), 0);
  tick();
  EXPECT_EQ(link.state(), 1);
  tick();  // found again: nothing new
  EXPECT_EQ(link.announced, std::vector<int>{1});

  EXPECT_TRUE(link.openPorts());
  EXPECT_EQ(link.state(), 3);
  // Opening begins with a close, which takes state 1 back to 0 and announces it; hence the 0
  // between 1 and 3.
  EXPECT_EQ(link.announced, (std::vector<int>{1, 0, 3}));
  EXPECT_EQ(tracker->openOutputs(), std::vector<std::string>{"sim-tracker-out-1"});
  EXPECT_EQ(tracker->startedInputs(), std::vector<std::string>{"sim-tracker-in-1"});
}

// No tick comes first, so openPorts() must look the ports up itself. The close it begins with
// finds state 0 already and has nothing to announce.
TEST_F(MidiDuplexTest, OpensFromStateZeroWithoutAnnouncingZero) {
  EXPECT_TRUE(link.openPorts());
  EXPECT_EQ(link.announced, std::vector<int>{3});
}

TEST_F(MidiDuplexTest, ReopeningAnOpenLinkAnnouncesZeroThenThree) {
  link.openPorts();
  link.announced.clear();
  EXPECT_TRUE(link.openPorts());
  EXPECT_EQ(link.announced, (std::vector<int>{0, 3}));
  // One port each way: the old pair was released before the new one was opened.
  EXPECT_EQ(tracker->openOutputs().size(), 1u);
  EXPECT_EQ(tracker->openInputs().size(), 1u);
}

TEST_F(MidiDuplexTest, OpensTheBootloaderUnderTheAlternativeName) {
  tracker->setPresence(TrackerPresence::Bootloader);
  tick();
  EXPECT_TRUE(link.openPorts());
  EXPECT_EQ(link.state(), 2);
  EXPECT_EQ(link.announced, (std::vector<int>{1, 0, 2}));
}

// The tick that closes the link does not search as well. It ends in state 0, and only the tick
// after it finds the tracker and reaches state 1.
TEST_F(MidiDuplexTest, TheWatchdogClosesASilentLinkAndTheNextTickFindsTheTrackerAgain) {
  link.openPorts();
  base_sleep_ms(600);
  tick();
  EXPECT_EQ(link.state(), 0);
  EXPECT_TRUE(tracker->openOutputs().empty());
  EXPECT_TRUE(tracker->openInputs().empty());
  tick();
  EXPECT_EQ(link.state(), 1);
  EXPECT_EQ(link.announced, (std::vector<int>{3, 0, 1}));
}

TEST_F(MidiDuplexTest, WithoutTheWatchdogAnOpenLinkStaysOpen) {
  link.watchdog = false;
  link.openPorts();
  base_sleep_ms(600);
  tick();
  base_sleep_ms(600);
  tick();
  EXPECT_EQ(link.state(), 3);
}

// 3 * 600 = 1800 ms of silence would close a link in state 3. When the primary name turns up as
// well, the tick keeps the open bootloader port, although a fresh lookup would prefer the primary.
TEST_F(MidiDuplexTest, InStateTwoTheWatchdogNeverFiresAndThePrimaryNameIsNotTakenUp) {
  tracker->setPresence(TrackerPresence::Bootloader);
  link.openPorts();
  for (int i = 0; i < 3; ++i) {
    base_sleep_ms(600);
    tick();
  }
  EXPECT_EQ(link.state(), 2);
  tracker->setPresence(TrackerPresence::BothNames);
  tick();
  EXPECT_EQ(link.state(), 2);
  EXPECT_EQ(tracker->openOutputs(), std::vector<std::string>{"sim-bootloader-out"});
}

TEST_F(MidiDuplexTest, ATrackerGoneInStateOneIsAnnouncedAsZero) {
  tick();
  tracker->unplug();
  tick();
  EXPECT_EQ(link.state(), 0);
  EXPECT_EQ(link.announced, (std::vector<int>{1, 0}));
}

// State 0 does not prove that the ports are closed: here the tick changes the state and leaves the
// ports to closePorts(), which releases them without a second announcement.
TEST_F(MidiDuplexTest, ATrackerGoneInStateTwoIsAnnouncedAsZeroWhileItsPortsStayOpen) {
  tracker->setPresence(TrackerPresence::Bootloader);
  link.openPorts();
  tracker->unplug();
  tick();
  EXPECT_EQ(link.state(), 0);
  EXPECT_EQ(tracker->openOutputs().size(), 1u);
  EXPECT_EQ(tracker->openInputs().size(), 1u);
  link.closePorts();  // releases them; the state was already 0
  EXPECT_TRUE(tracker->openOutputs().empty());
  EXPECT_TRUE(tracker->openInputs().empty());
  EXPECT_EQ(link.announced, (std::vector<int>{2, 0}));
}

TEST_F(MidiDuplexTest, AnInputThatFailsToOpenLeavesStateZeroUnannouncedAndTheOutputOpenAndIdle) {
  tick();
  // The first flag fails outputs, the second inputs.
  tracker->setOpenFailures(false, true);
  EXPECT_FALSE(link.openPorts());
  EXPECT_EQ(link.state(), 0);
  EXPECT_EQ(link.announced, (std::vector<int>{1, 0}));  // only the close
  EXPECT_EQ(tracker->openOutputs().size(), 1u);
  EXPECT_TRUE(tracker->openInputs().empty());
  // The output left over from the failed opening is released even though the state is already 0.
  link.closePorts();
  EXPECT_TRUE(tracker->openOutputs().empty());
}

// The input is started only once both ports are open, so a failed output leaves it open and
// silent. Opened from state 0, the link has no change to announce.
TEST_F(MidiDuplexTest, AnOutputThatFailsToOpenLeavesTheInputOpenButNotStarted) {
  tracker->setOpenFailures(true, false);
  EXPECT_FALSE(link.openPorts());
  EXPECT_TRUE(link.announced.empty());
  EXPECT_EQ(tracker->openInputs().size(), 1u);
  EXPECT_TRUE(tracker->startedInputs().empty());
  tick();  // found: state 1 again
  EXPECT_EQ(link.state(), 1);
}

// The tick goes straight from 0 to 3; state 1 is never announced on the way.
TEST_F(MidiDuplexTest, WithAutoOpenTheTickOpensTheTracker) {
  link.autoOpen = true;
  tick();
  EXPECT_EQ(link.state(), 3);
  EXPECT_EQ(link.announced, std::vector<int>{3});
}

TEST_F(MidiDuplexTest, ClosingAnnouncesZeroOnceAndReleasesBothPorts) {
  link.openPorts();
  link.closePorts();
  link.closePorts();
  EXPECT_EQ(link.announced, (std::vector<int>{3, 0}));
  EXPECT_TRUE(tracker->openOutputs().empty());
  EXPECT_TRUE(tracker->openInputs().empty());
}

// ---- Name rules ----

struct NameCase {
  const char* label;
  Midi::PortList outputs;
  Midi::PortList inputs;
  std::string output;  // identifiers expected ("" = not found)
  std::string input;
  bool alternative;
};

class MidiDuplexNames : public testing::TestWithParam<NameCase> {};

TEST_P(MidiDuplexNames, MatchExactlyAndLetTheOutputsDecide) {
  const auto& c = GetParam();
  auto tracker = std::make_shared<sim::HeadTracker>(TrackerPresence::Absent);
  tracker->setPorts(c.outputs, c.inputs);
  Midi::MidiDuplex link(kPrimary, kAlternative, tracker);
  const auto lookup = link.findDevices();
  EXPECT_EQ(lookup.outputIdentifier, c.output);
  EXPECT_EQ(lookup.inputIdentifier, c.input);
  // The flag is compared only when the lookup succeeded; for the other cases the table's value has
  // no effect.
  if (lookup.found()) {
    EXPECT_EQ(lookup.alternative, c.alternative);
  }
  // A tick must agree with the lookup: state 1 when it found the ports, otherwise still 0, as with
  // an output whose input is missing.
  link.timerCallback(0);
  EXPECT_EQ(link.state(), lookup.found() ? 1 : 0);
}

// Outputs and inputs carry different identifiers, so a lookup that mixed up the two lists would
// show.
const Midi::PortInfo kHtOut{"Head Tracker", "o1"}, kHtIn{"Head Tracker", "i1"};
const Midi::PortInfo kBlOut{"Supperware Bootloader", "o2"}, kBlIn{"Supperware Bootloader", "i2"};

// Names rank before list order: in "both names" the bootloader is listed first, yet the primary
// pair o1 and i1 wins. Among ports of the same name the first listed wins on each side separately,
// so "two of one name" pairs o1 with i3.
INSTANTIATE_TEST_SUITE_P(
    Cases, MidiDuplexNames,
    testing::Values(
        NameCase{"primary", {kHtOut}, {kHtIn}, "o1", "i1", false},
        NameCase{"alternative", {kBlOut}, {kBlIn}, "o2", "i2", true},
        NameCase{"letter case", {{"head tracker", "o1"}}, {{"head tracker", "i1"}}, "", "", false},
        NameCase{"trailing space", {{"Head Tracker ", "o1"}}, {{"Head Tracker ", "i1"}}, "", "", false},
        NameCase{"double space", {{"Head  Tracker", "o1"}}, {{"Head  Tracker", "i1"}}, "", "", false},
        NameCase{"further characters", {{"Head Tracker 2", "o1"}}, {{"Head Tracker 2", "i1"}}, "", "", false},
        NameCase{"input in other case", {kHtOut}, {{"head tracker", "i1"}}, "o1", "", false},
        // The outputs decide: with the primary output there, the bootloader's
        // ports are not tried.
        NameCase{"outputs decide", {kHtOut, kBlOut}, {kBlIn}, "o1", "", false},
        NameCase{"only an input", {}, {kHtIn}, "", "", false},
        NameCase{"both names", {kBlOut, kHtOut}, {kBlIn, kHtIn}, "o1", "i1", false},
        NameCase{"two of one name",
                 {kHtOut, {"Head Tracker", "o3"}},
                 {{"Head Tracker", "i3"}, kHtIn},
                 "o1",
                 "i3",
                 false}));

// ---- Incoming messages ----

TEST_F(MidiDuplexTest, HandsSysExOnWithoutItsFrameAndOtherMessagesWhole) {
  link.openPorts();
  tracker->deliver({0xF0, 0x00, 0x21, 0x42, 0x40, 0xF7});
  tracker->deliver({0xB0, 0x07, 0x64});
  tracker->deliver({0xF0, 0xF7});
  tracker->deliver({0x90, 0x3C});
  ASSERT_TRUE(tracker->waitUntilDelivered());
  // The six-byte SysEx loses its F0 and F7 and arrives as four bytes; F0 F7 alone arrives as an
  // empty one. The two-byte 90 3C is passed on as it came.
  EXPECT_EQ(link.sysEx(), (std::vector<MidiBytes>{{0x00, 0x21, 0x42, 0x40}, {}}));
  EXPECT_EQ(link.others(), (std::vector<MidiBytes>{{0xB0, 0x07, 0x64}, {0x90, 0x3C}}));
}

TEST_F(MidiDuplexTest, HandsOnNothingShorterThanTwoBytes) {
  link.openPorts();
  tracker->deliver(sim::TrackerFault::ShorterThanTwoBytes);
  tracker->deliver(sim::TrackerFault::Empty);
  tracker->deliver({0xF8});
  ASSERT_TRUE(tracker->waitUntilDelivered());
  // All three messages did reach the link, so the empty lists below mean it dropped them, not that
  // they were late.
  EXPECT_EQ(tracker->deliveredCount(), 3u);
  EXPECT_TRUE(link.sysEx().empty());
  EXPECT_TRUE(link.others().empty());
}

// Each message restarts the framework's timer (a stopped timer 0 runs
// again) and the silence the watchdog measures.
TEST_F(MidiDuplexTest, EveryKindOfMessageRestartsTheWatchdog) {
  const std::vector<std::pair<const char*, MidiBytes>> kinds = {
      {"orientation", sim::orientationReport({0.1f, 0.2f, 0.3f})},
      {"settings report", sim::kTrackerSettingsReport},
      {"controller change", sim::faultMessage(sim::TrackerFault::NonSysEx)},
      {"lone F0", sim::faultMessage(sim::TrackerFault::ShorterThanTwoBytes)},
      {"empty", {}},
  };
  link.openPorts();
  for (const auto& [label, bytes] : kinds) {
    SCOPED_TRACE(label);
    // Stopped on purpose, so that a running timer after delivery can only come from the message.
    link.stopTimer(0);
    base_sleep_ms(400);
    tracker->deliver(bytes);
    ASSERT_TRUE(tracker->waitUntilDelivered());
    EXPECT_TRUE(link.isTimerRunning(0));
    base_sleep_ms(400);
    // At this tick 400 ms have passed since this message but 800 ms since the one before it, or
    // since opening in the first round. A kind that did not restart the count would therefore
    // close the link here.
    tick();
    EXPECT_EQ(link.state(), 3);
  }
  // 400 ms from the last round and these 200 ms make 600 ms of silence after the last message,
  // enough to close.
  base_sleep_ms(200);
  tick();
  EXPECT_EQ(link.state(), 0);
}

// A tick that comes early (the framework's timer after a restart) leaves the
// link open and waits for the rest of the interval.
TEST_F(MidiDuplexTest, TheFirstWatchdogTickClosesNoSoonerThan600MsAfterOpening) {
  link.stopTimer(0);
  ASSERT_TRUE(link.openPorts());
  EXPECT_TRUE(link.isTimerRunning(0));
  base_sleep_ms(599);
  tick();
  EXPECT_EQ(link.state(), 3);
  // The interval becomes what is left of the wait: 600 - 599 = 1 ms. After the close it returns to
  // 600.
  EXPECT_EQ(link.getTimerInterval(0), 1);
  base_sleep_ms(1);
  tick();
  EXPECT_EQ(link.state(), 0);
  EXPECT_EQ(link.getTimerInterval(0), 600);
}

TEST_F(MidiDuplexTest, NothingArrivesOnceClosed) {
  link.openPorts();
  link.closePorts();
  // The same message is handed on when the link is open, so its absence here comes from the close.
  tracker->deliver({0xB0, 0x07, 0x64});
  ASSERT_TRUE(tracker->waitUntilDelivered());
  EXPECT_TRUE(link.others().empty());
}

}  // namespace
