// The head tracker's protocol with the simulated tracker: what the parser
// reports, what is sent byte for byte, and closing under load.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

#include "TrackerDriver.h"
#include "sim/head_tracker.h"
#include "testsupport/gui.h"

namespace {

using sim::MidiBytes;
using sim::TrackerPresence;

// Every driver and link here is built with both names. With the tracker in its normal presence
// openPorts leads to state 3, in its bootloader presence to state 2.
constexpr char kPrimaryPort[] = "Head Tracker";
constexpr char kAlternativePort[] = "Supperware Bootloader";

// Values are compared exactly, with no tolerance. That works because report values are whole
// multiples of 1/2048, and the rate codes, states and raw bytes stored here are small integers; a
// float holds all of these without rounding.
struct Event {
  std::string what;
  std::vector<float> values;
  bool operator==(const Event& other) const { return what == other.what && values == other.values; }
};

// GoogleTest finds this operator and uses it to print the events when a comparison of logs fails.
std::ostream& operator<<(std::ostream& out, const Event& event) {
  out << event.what;
  for (float value : event.values) out << ' ' << value;
  return out;
}

// One log for every listener and the driver's own hooks, in call order.
class EventLog {
 public:
  // The lock lets a delivery add events while the test thread takes them.
  void add(Event event) {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(std::move(event));
  }
  // Leaves the log empty, so each call returns just the events added since the one before;
  // receive() relies on this to tie events to its own messages.
  std::vector<Event> take() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(events, {});
  }

 private:
  std::mutex mutex;
  std::vector<Event> events;
};

// Writes each call to the shared log with its name in front, so that several listeners can be told
// apart. A name other than the empty one must bring its own trailing space, as "second " does. The
// log is held by reference and must outlive the listener.
class RecordingTrackerListener : public Midi::TrackerDriver::Listener {
 public:
  RecordingTrackerListener(EventLog& log, std::string name) : log(log), name(std::move(name)) {}
  void trackerOrientationChanged(float yaw, float pitch, float roll) override {
    log.add({name + "orientation", {yaw, pitch, roll}});
  }
  void trackerQuaternionChanged(float a, float b, float c, float d) override {
    log.add({name + "quaternion", {a, b, c, d}});
  }
  void trackerMatrixChanged(const float* values) override {
    // Copies the nine floats during the call, so the event does not depend on the pointer
    // afterwards.
    log.add({name + "matrix", std::vector<float>(values, values + 9)});
  }
  void trackerRateChanged(int rateCode) override { log.add({name + "rate", {static_cast<float>(rateCode)}}); }
  void trackerSettingsChanged(const Tracker::Settings* settings) override {
    // The event carries just param17State; the tests read the other fields from driver.settings.
    log.add({name + "settings", {static_cast<float>(settings->param17State)}});
  }
  void trackerStateChanged(int state) override { log.add({name + "state", {static_cast<float>(state)}}); }

 private:
  EventLog& log;
  const std::string name;
};

// Also records the unrecognised messages and parameter 5 with value 6.
class ProbeDriver : public Midi::TrackerDriver {
 public:
  ProbeDriver(EventLog& log, std::shared_ptr<Midi::PortBackend> backend)
      : TrackerDriver(kPrimaryPort, kAlternativePort, std::move(backend)), log(log) {}
  // The ports are released while the ProbeDriver part still exists. Once this destructor has
  // finished, virtual calls go to the base class, and a message still being delivered would no
  // longer reach the overrides that write to the log.
  ~ProbeDriver() override { releasePorts(); }

  void trackerRateSixReceived() override { log.add({"rate six", {}}); }

 protected:
  void trackerOtherMessage(const uint8_t* bytes, uint64_t count) override {
    log.add({"other", std::vector<float>(bytes, bytes + count)});
  }

 private:
  EventLog& log;
};

// Needs a message of at least two bytes. F0 F7 alone gives an empty vector, which is what the hook
// for other messages is expected to report for it.
std::vector<float> framed(const MidiBytes& message) {  // the bytes between F0 and F7
  return std::vector<float>(message.begin() + 1, message.end() - 1);
}

// Reports are delivered by the simulated tracker in its bootloader presence,
// where the link opens in state 2: no query goes out and no reply comes back.
class TrackerParser : public testing::Test {
 protected:
  // The listener joins before the ports open, so opening may already log events. The closing
  // take() throws these away, and a test's first receive() starts from an empty log.
  void SetUp() override {
    driver.addListener(&listener);
    ASSERT_TRUE(driver.openPorts());
    ASSERT_EQ(driver.state(), 2);
    log.take();
  }

  // Waits until the simulated tracker has delivered everything before taking the log; otherwise
  // late events would be missed here and turn up in the next call. The wait is checked with EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  std::vector<Event> receive(const std::vector<MidiBytes>& messages) {
    for (const auto& message : messages) tracker->deliver(message);
    EXPECT_TRUE(tracker->waitUntilDelivered());
    return log.take();
  }

  // The order of these members matters: they are destroyed in reverse, so the driver goes first,
  // while the listener and the log it writes to still exist.
  std::shared_ptr<sim::HeadTracker> tracker = std::make_shared<sim::HeadTracker>(TrackerPresence::Bootloader);
  EventLog log;
  RecordingTrackerListener listener{log, ""};
  ProbeDriver driver{log, tracker};
};

// Each byte gives seven bits, and the value counts in steps of 1/2048. For 0C 49 that is 12 * 128
// + 73 = 1609, and 1609 / 2048 = 0.78564453125. From high byte 40 on the number is negative: 40 00
// is 8192 - 16384 = -8192, which gives -4.
TEST(TrackerValue, DecodesFourteenBitTwosComplement) {
  struct Case {
    uint8_t high, low;
    float value;
  };
  const Case cases[] = {{0x00, 0x00, 0.0f},           {0x00, 0x01, 0.00048828125f},
                        {0x0C, 0x49, 0.78564453125f}, {0x3F, 0x7F, 3.99951171875f},
                        {0x40, 0x00, -4.0f},          {0x7F, 0x7F, -0.00048828125f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.high} << ' ' << int{c.low});
    EXPECT_EQ(Tracker::decodeValue(c.high, c.low), c.value);
  }
}

TEST_F(TrackerParser, DecodesAnOrientationReport) {
  const MidiBytes report = {0xF0, 0x00, 0x21, 0x42, 0x40, 0x00, 0x0C, 0x49, 0x00, 0x00, 0x00, 0x00, 0xF7};
  EXPECT_EQ(receive({report}), (std::vector<Event>{{"orientation", {0.78564453125f, 0.0f, 0.0f}}}));

  // Same length and command, but a sub-type that does not go with three values: the message must
  // reach the hook whole instead of being decoded as an orientation.
  MidiBytes wrongSubType = report;
  wrongSubType[5] = 0x01;
  EXPECT_EQ(receive({wrongSubType}), (std::vector<Event>{{"other", framed(wrongSubType)}}));
}

TEST_F(TrackerParser, DecodesQuaternionAndMatrixReportsInMessageOrder) {
  // Each number is a multiple of 1/2048 from -4 up to just below 4, so encoding and decoding
  // return it exactly. The lowest value, -4, and the smallest step are among them.
  const std::array<float, 9> matrix = {0.5f, -0.5f, 0.25f, -0.25f, 1.0f, -1.0f, 3.5f, -4.0f, 0.00048828125f};
  EXPECT_EQ(receive({sim::quaternionReport(0.5f, -0.25f, 1.0f, -1.0f), sim::matrixReport(matrix)}),
            (std::vector<Event>{{"quaternion", {0.5f, -0.25f, 1.0f, -1.0f}},
                                {"matrix", std::vector<float>(matrix.begin(), matrix.end())}}));
}

TEST_F(TrackerParser, DecodesTheSettingsReportPairByPair) {
  EXPECT_EQ(receive({sim::kTrackerSettingsReport}), (std::vector<Event>{{"rate", {5}}, {"settings", {2}}}));
  // A reference to the driver's own settings, so the checks after the second report see the
  // updated values without fetching them again.
  const auto& settings = driver.settings;
  EXPECT_EQ(settings.rateCode, 5);
  EXPECT_FALSE(settings.param3Bit4);
  EXPECT_TRUE(settings.param3Bit3Clear);
  EXPECT_TRUE(settings.param4Low);
  EXPECT_FALSE(settings.param4Bits2And4);
  EXPECT_FALSE(settings.param4Bits3And4);
  EXPECT_EQ(settings.param17State, 2);

  // Parameter 3 with bits 0-1 clear, bits 3 and 4 set; parameter 4 with bits
  // 2, 3 and 4; parameter 17 with low bits 6; unlisted parameters skipped.
  EXPECT_EQ(receive({{0xF0, 0x00, 0x21, 0x42, 0x42, 0x03, 0x18, 0x04, 0x1C, 0x09, 0x7F, 0x11, 0x0E, 0xF7}}),
            (std::vector<Event>{{"rate", {0}}, {"settings", {1}}}));
  // Byte 18 for parameter 3 has bits 3 and 4 set, so param3Bit4 turns true and param3Bit3Clear,
  // which is true while its bit is clear, turns false. The pair 09 7F between the known ones must
  // not upset the reading of 11 0E after it.
  EXPECT_EQ(settings.rateCode, 0);
  EXPECT_TRUE(settings.param3Bit4);
  EXPECT_FALSE(settings.param3Bit3Clear);
  EXPECT_FALSE(settings.param4Low);
  EXPECT_TRUE(settings.param4Bits2And4);
  EXPECT_TRUE(settings.param4Bits3And4);
  EXPECT_EQ(settings.param17State, 1);
}

TEST_F(TrackerParser, MapsParameterFiveToRateCodes) {
  // Values 4 and 5 swap: 4 becomes code 5, and 5 becomes code 4. Value 0 logs nothing and 6 calls
  // just the hook, both keeping the earlier code. No case expects a settings event, as these
  // reports carry parameter 5 alone.
  struct Case {
    uint8_t value;
    std::vector<Event> events;
    int rateCode;
  };
  // Each case starts from rate code 2 (parameter 5 = 2).
  const Case cases[] = {{1, {{"rate", {1}}}, 1},    {2, {{"rate", {2}}}, 2}, {3, {{"rate", {3}}}, 3},
                        {4, {{"rate", {5}}}, 5},    {5, {{"rate", {4}}}, 4}, {0, {}, 2},
                        {6, {{"rate six", {}}}, 2}, {9, {{"rate", {2}}}, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.value});
    // Puts the code back to 2 and drops the events this causes. Without it, the cases that must
    // keep the code would depend on the case before them.
    receive({{0xF0, 0x00, 0x21, 0x42, 0x42, 0x05, 0x02, 0xF7}});
    EXPECT_EQ(receive({{0xF0, 0x00, 0x21, 0x42, 0x42, 0x05, c.value, 0xF7}}), c.events);
    EXPECT_EQ(driver.settings.rateCode, c.rateCode);
  }
}

TEST_F(TrackerParser, PassesUnrecognisedMessagesOnUnchanged) {
  const std::vector<MidiBytes> unrecognised = {
      {0xF0, 0x00, 0x21, 0x42, 0x42, 0x03, 0x01, 0x04, 0xF7},  // settings report, odd L
      {0xF0, 0x00, 0x21, 0x42, 0x42, 0x03, 0x01, 0x04, 0x03, 0x11, 0xF7},
      {0xF0, 0x00, 0x21, 0x42, 0xF7},  // L = 4
      sim::faultMessage(sim::TrackerFault::MalformedLength),
      {0xF0, 0x00, 0x21, 0x42, 0x41, 0x00, 0x0C, 0x49, 0x00, 0x00, 0x00, 0x00, 0xF7},  // another command
      {0xF0, 0x00, 0x21, 0x42, 0x40, 0x02, 0x0C, 0x49, 0x00, 0x00, 0x00, 0x00,
       0xF7},  // matrix sub-type, L = 11
      {0xF0, 0x00, 0x21, 0xF7},
      {0xF0, 0xF7},
  };
  for (const auto& message : unrecognised) {
    SCOPED_TRACE(message.size());
    EXPECT_EQ(receive({message}), (std::vector<Event>{{"other", framed(message)}}));
  }
  // The first two messages hold complete pairs before their unfinished one, yet nothing may be
  // taken from them: a settings report of the wrong length is refused as a whole.
  EXPECT_EQ(driver.settings.rateCode, 0);
  EXPECT_EQ(driver.settings.param17State, 0);
}

TEST_F(TrackerParser, DecodesAReportWithAnotherManufacturerIdentifier) {
  EXPECT_EQ(receive({sim::faultMessage(sim::TrackerFault::ForeignManufacturer)}),
            (std::vector<Event>{{"orientation", {0.78564453125f, 0.0f, 0.0f}}}));
}

TEST_F(TrackerParser, IgnoresMessagesShorterThanTwoBytesAndOtherMessages) {
  // The last message is long enough but does not begin with F0, so it does not even reach the
  // hook. F0 F7, with two bytes, does reach it in the test above.
  EXPECT_TRUE(receive({{0xF0}, {}, {0xB0, 0x07, 0x64}}).empty());
}

TEST_F(TrackerParser, CallsListenersInTheOrderTheyWereAdded) {
  RecordingTrackerListener second(log, "second ");
  RecordingTrackerListener third(log, "third ");
  driver.addListener(&second);
  driver.addListener(&third);
  EXPECT_EQ(receive({sim::orientationReport({0.5f, 0.0f, 0.0f})}),
            (std::vector<Event>{{"orientation", {0.5f, 0, 0}},
                                {"second orientation", {0.5f, 0, 0}},
                                {"third orientation", {0.5f, 0, 0}}}));
  // Closes the ports while second and third, which are locals of this test, still exist to receive
  // the state change.
  driver.closePorts();
  EXPECT_EQ(log.take(), (std::vector<Event>{{"state", {0}}, {"second state", {0}}, {"third state", {0}}}));
}

// Random and malformed messages, each in a buffer of its own size, so that a
// read past a message's end shows under AddressSanitizer.
TEST_F(TrackerParser, SurvivesSeededRandomMessages) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const auto byte = [&](int low, int high) {
      return static_cast<uint8_t>(std::uniform_int_distribution<>(low, high)(random));
    };
    for (int i = 0; i < 3000; ++i) {
      MidiBytes message(byte(0, 30));
      for (auto& b : message) b = byte(0, 127);
      // Plain random bytes stop at 127 and could never start with F0. About eight in ten non-empty
      // messages are therefore given that start, a known command and a sub-type from 0 to 3, and
      // about half of those an F7 at the end, so that many get past the first checks.
      if (!message.empty() && byte(0, 9) < 8) {
        message.front() = 0xF0;
        if (message.size() > 4) message[4] = byte(0, 1) ? 0x40 : 0x42;
        if (message.size() > 5 && message[4] == 0x40) message[5] = byte(0, 3);
        if (byte(0, 1)) message.back() = 0xF7;
      }
      tracker->deliver(std::move(message));
    }
    ASSERT_TRUE(tracker->waitUntilDelivered(std::chrono::seconds(20)));
    // Which events come out is not checked, only that the settings stay within their ranges;
    // emptying the log keeps it from growing across seeds.
    log.take();
    EXPECT_GE(driver.settings.rateCode, 0);
    EXPECT_LE(driver.settings.rateCode, 5);
    EXPECT_GE(driver.settings.param17State, 0);
    EXPECT_LE(driver.settings.param17State, 2);
  }
}

// ---- Sending ----

class TrackerSending : public testing::Test {
 protected:
  std::shared_ptr<sim::HeadTracker> tracker = std::make_shared<sim::HeadTracker>(TrackerPresence::Normal);
  Midi::TrackerDriver driver{kPrimaryPort, kAlternativePort, tracker};
};

TEST_F(TrackerSending, QueriesTheSettingsOnEveryEntryIntoStateThree) {
  ASSERT_TRUE(driver.openPorts());
  ASSERT_TRUE(driver.openPorts());  // 3 -> 0 -> 3
  EXPECT_EQ(tracker->receivedMessages(),
            (std::vector<MidiBytes>{sim::kTrackerSettingsQuery, sim::kTrackerSettingsQuery}));
}

TEST_F(TrackerSending, SendsTheStartSequenceByteForByte) {
  ASSERT_TRUE(driver.openPorts());
  driver.sendSysEx(Tracker::kStartSettings);
  driver.sendSysEx(Tracker::kParam4Write);
  driver.sendSysEx(Tracker::kCommand01);
  // The query heads the list because openPorts sends it by itself on reaching state 3.
  EXPECT_EQ(tracker->receivedMessages(),
            (std::vector<MidiBytes>{sim::kTrackerSettingsQuery, sim::kTrackerStartSettings,
                                    sim::kTrackerParam4Write, sim::kTrackerCommand01}));
}

TEST_F(TrackerSending, NeverQueriesTheBootloader) {
  tracker->setPresence(TrackerPresence::Bootloader);
  ASSERT_TRUE(driver.openPorts());
  EXPECT_EQ(driver.state(), 2);
  EXPECT_TRUE(tracker->receivedMessages().empty());
}

TEST_F(TrackerSending, SendsNothingWhileNoOutputIsOpen) {
  driver.sendSysEx(Tracker::kCommand01);
  driver.openPorts();
  driver.closePorts();
  driver.sendSysEx(Tracker::kCommand01);
  tracker->setOpenFailures(false, true);  // the output opens, the input does not: still closed
  driver.openPorts();
  EXPECT_EQ(driver.state(), 0);
  // The single query comes from the one successful opening. Neither sendSysEx call nor the failed
  // opening may add a message.
  EXPECT_EQ(tracker->receivedMessages(), std::vector<MidiBytes>{sim::kTrackerSettingsQuery});
}

TEST_F(TrackerSending, TheSettingsReportAnsweringTheQueryReachesTheListeners) {
  EventLog log;
  RecordingTrackerListener listener(log, "");
  driver.addListener(&listener);
  ASSERT_TRUE(driver.openPorts());
  ASSERT_TRUE(tracker->waitUntilDelivered());
  // The state change must be announced before the events of the reply, since the query goes out on
  // entering state 3.
  EXPECT_EQ(log.take(), (std::vector<Event>{{"state", {3}}, {"rate", {5}}, {"settings", {2}}}));
}

// ---- Closing under load ----

// Counts the listener calls that come after closePorts (or the driver's
// destruction) returned: there must be none.
class LateCallCounter : public Midi::TrackerDriver::Listener {
 public:
  void trackerOrientationChanged(float, float, float) override { count(); }
  void trackerQuaternionChanged(float, float, float, float) override { count(); }
  void trackerMatrixChanged(const float*) override { count(); }
  void trackerRateChanged(int) override { count(); }
  void trackerSettingsChanged(const Tracker::Settings*) override { count(); }
  // Not counted, because a state change can come from opening or closing itself and not from a
  // delivered report.
  void trackerStateChanged(int) override {}

  std::atomic<bool> closed{false};
  std::atomic<int> calls{0};
  std::atomic<int> lateCalls{0};

 private:
  void count() {
    ++calls;
    if (closed) ++lateCalls;
  }
};

TEST(TrackerClosing, NoCallbackRunsAfterClosingReturnedWhileTheTrackerDelivers) {
  auto tracker = std::make_shared<sim::HeadTracker>(TrackerPresence::Normal);
  LateCallCounter counter;
  tracker->startStress();
  for (int round = 0; round < 100; ++round) {
    auto driver = std::make_unique<Midi::TrackerDriver>(kPrimaryPort, kAlternativePort, tracker);
    driver->addListener(&counter);
    counter.closed = false;
    const int before = counter.calls;
    ASSERT_TRUE(driver->openPorts());
    // Waits, for about two seconds at the least before giving up, until this round's driver has
    // passed on a call, so that closing happens while messages are really arriving.
    for (int wait = 0; counter.calls == before && wait < 2000; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (round % 2 == 0) driver->closePorts();
    driver.reset();  // odd rounds: the destructor closes while deliveries run
    counter.closed = true;
    // Gives a straggling call time to show up while the flag is still set, before the next round
    // clears it.
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  tracker->stopStress();
  EXPECT_EQ(counter.lateCalls, 0);
  // Shows that deliveries did take place, on average at least one per round; without them the zero
  // above would prove nothing.
  EXPECT_GE(counter.calls, 100);
}

// ---- With the framework's timers ----

// Runs the message loop for `ms` and reports whether the link's state stayed.
bool stateStays(const Midi::MidiDuplex& link, int state, int ms) {
  // The pump returns true as soon as the state differs, so running out the whole time means that
  // it never did at any check.
  return !testsupport::pumpMessagesUntil([&] { return link.state() != state; }, ms);
}

// The link stamps a message on its clock just before the listener stamps it
// here: allow for that at the lower bound.
constexpr double kStampToleranceMs = 1.0;

TEST(TrackerTimers, AStreamingTrackerStaysOpenAndOneThatStopsIsClosedWithin600To1200Ms) {
  auto tracker = std::make_shared<sim::HeadTracker>(TrackerPresence::Normal);
  Midi::TrackerDriver driver(kPrimaryPort, kAlternativePort, tracker);
  struct LastReport : Midi::TrackerDriver::Listener {
    void trackerOrientationChanged(float, float, float) override {
      atMs = juce::Time::getMillisecondCounterHiRes();
    }
    void trackerQuaternionChanged(float, float, float, float) override {}
    void trackerStateChanged(int) override {}
    std::atomic<double> atMs{0.0};
  } last;
  driver.addListener(&last);
  ASSERT_TRUE(driver.openPorts());
  driver.sendSysEx(Tracker::kStartSettings);
  // 1500 ms is longer than the 1200 ms within which a silent link must close, so staying open
  // shows that the reports keep it alive.
  EXPECT_TRUE(stateStays(driver, 3, 1500));

  tracker->stopStreaming();
  ASSERT_TRUE(testsupport::pumpMessagesUntil([&] { return driver.state() == 0; }, 3000));
  // Counted from the last report received, not from the call to stopStreaming.
  const double closedAfterMs = juce::Time::getMillisecondCounterHiRes() - last.atMs;
  EXPECT_GE(closedAfterMs, 600.0 - kStampToleranceMs);
  EXPECT_LE(closedAfterMs, 1200.0);
}

TEST(TrackerTimers, TheFirstWatchdogTickComesAFullIntervalAfterOpening) {
  auto tracker = std::make_shared<sim::HeadTracker>(TrackerPresence::Normal);
  const double createdAtMs = juce::Time::getMillisecondCounterHiRes();
  Midi::MidiDuplex link(kPrimaryPort, kAlternativePort, tracker);  // sends nothing, so nothing answers
  // Opens about 150 ms before the poll is due. On a loaded machine the poll
  // may come first: it announces the tracker as found and never opens it.
  testsupport::pumpMessagesUntil(
      [&] { return juce::Time::getMillisecondCounterHiRes() - createdAtMs >= 450.0; });
  // State 0 or 1: whether or not the poll has found the tracker, the ports are not open yet.
  ASSERT_LE(link.state(), 1);
  const double openedAtMs = juce::Time::getMillisecondCounterHiRes();
  ASSERT_TRUE(link.openPorts());
  ASSERT_TRUE(testsupport::pumpMessagesUntil([&] { return link.state() == 0; }, 3000));
  const double closedAfterMs = juce::Time::getMillisecondCounterHiRes() - openedAtMs;
  // A tick left on the poll's schedule would come about 150 ms after opening and close the link
  // far below this bound.
  EXPECT_GE(closedAfterMs, 600.0 - kStampToleranceMs);
  EXPECT_LE(closedAfterMs, 1200.0);
}

}  // namespace
