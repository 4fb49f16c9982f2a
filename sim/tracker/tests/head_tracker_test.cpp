/*
 * Runs the simulated tracker as a program would: open an output and an input from its lists, start
 * the input, send bytes and look at what a Recorder was given. The first tests check the lists and
 * the bytes of the reports on their own; the later ones run real threads on real time. They
 * therefore poll with waitFor until something has arrived, or call waitUntilDelivered until the
 * queue is empty, before they compare. Each Recorder is declared before the input that refers to
 * it, so it is destroyed after it.
 */
#include "sim/head_tracker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

using sim::HeadTracker;
using sim::MidiBytes;
using sim::TrackerPresence;

// Receives on the tracker's input thread.
class Recorder : public Midi::InputCallback {
 public:
  void handleIncomingMidi(const uint8_t* bytes, size_t count) override {
    std::lock_guard<std::mutex> lock(mutex);
    messages.emplace_back(bytes, bytes + count);
    // Counted after the message is stored, so a test that has seen the count can find the message
    // in taken().
    ++calls;
  }
  std::vector<MidiBytes> taken() {
    std::lock_guard<std::mutex> lock(mutex);
    return messages;
  }
  std::mutex mutex;
  std::vector<MidiBytes> messages;
  std::atomic<int> calls{0};
};

// The 14-bit two's-complement value of two 7-bit bytes, in units of 2^-11.
double decodeValue(uint8_t high, uint8_t low) {
  // 0C 49 gives 1609 / 2048 = 0.78564453125; 7F 7F gives 16383 - 16384 = -1 step, just below zero.
  int raw = high * 128 + low;
  if (raw >= 8192) raw -= 16384;
  return std::ldexp(raw, -11);
}

std::vector<std::string> names(const Midi::PortList& ports) {
  std::vector<std::string> result;
  for (const auto& port : ports) result.push_back(port.name);
  return result;
}

bool waitFor(const std::function<bool()>& ready) {
  // Gives up after at least two seconds. The last call to ready() catches a change during the
  // final sleep.
  for (int i = 0; i < 2000 && !ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return ready();
}

struct PresenceCase {
  const char* label;
  TrackerPresence presence;
  std::vector<std::string> outputs;
  std::vector<std::string> inputs;
};

class TrackerPresenceTest : public testing::TestWithParam<PresenceCase> {};

TEST_P(TrackerPresenceTest, ListsItsPortsInOrder) {
  const auto& c = GetParam();
  SCOPED_TRACE(c.label);
  HeadTracker tracker(c.presence);
  EXPECT_EQ(names(tracker.listOutputs()), c.outputs);
  EXPECT_EQ(names(tracker.listInputs()), c.inputs);
  // Identifiers tell the ports apart, also where the names are equal.
  const auto outputs = tracker.listOutputs();
  if (outputs.size() == 2) {
    EXPECT_NE(outputs[0].identifier, outputs[1].identifier);
  }
}

// Written out here, not taken from the header, so that a change of the names there shows up as a
// failure.
const std::string kHt = "Head Tracker";
const std::string kBl = "Supperware Bootloader";

INSTANTIATE_TEST_SUITE_P(
    Modes, TrackerPresenceTest,
    testing::Values(PresenceCase{"absent", TrackerPresence::Absent, {}, {}},
                    PresenceCase{"normal", TrackerPresence::Normal, {kHt}, {kHt}},
                    PresenceCase{"bootloader", TrackerPresence::Bootloader, {kBl}, {kBl}},
                    PresenceCase{"output only", TrackerPresence::OutputOnly, {kHt}, {}},
                    PresenceCase{"input only", TrackerPresence::InputOnly, {}, {kHt}},
                    PresenceCase{"duplicates", TrackerPresence::DuplicateNames, {kHt, kHt}, {kHt, kHt}},
                    PresenceCase{"both names", TrackerPresence::BothNames, {kBl, kHt}, {kBl, kHt}}));

TEST(TrackerValue, EncodesFourteenBitsHighPartFirst) {
  struct Case {
    float value;
    uint8_t high, low;
  };
  // One step is 0.00048828125, so these floats are exact. 3.99951171875 is 8191 steps, the
  // largest; 5 and -5 are clamped to the ends, and NaN is sent as 0.
  const Case cases[] = {
      {0.0f, 0x00, 0x00},           {0.00048828125f, 0x00, 0x01}, {0.78564453125f, 0x0C, 0x49},
      {3.99951171875f, 0x3F, 0x7F}, {-4.0f, 0x40, 0x00},          {-0.00048828125f, 0x7F, 0x7F},
      {5.0f, 0x3F, 0x7F},           {-5.0f, 0x40, 0x00},          {NAN, 0x00, 0x00}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto bytes = sim::encodeTrackerValue(c.value);
    EXPECT_EQ(bytes[0], c.high);
    EXPECT_EQ(bytes[1], c.low);
  }
}

TEST(TrackerReports, HaveTheProtocolsFrame) {
  EXPECT_EQ(sim::orientationReport({0.78564453125f, 0.0f, 0.0f}),
            (MidiBytes{0xF0, 0x00, 0x21, 0x42, 0x40, 0x00, 0x0C, 0x49, 0x00, 0x00, 0x00, 0x00, 0xF7}));
  EXPECT_EQ(sim::quaternionReport(1, 0, 0, 0).size(), 15u);
  // Multiples of one half are exact in steps of 1/2048, so they can be compared with EXPECT_EQ.
  // The ninth value begins at byte 6 + 2 * 8 = 22.
  const auto matrix = sim::matrixReport({0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, -1, -2});
  ASSERT_EQ(matrix.size(), 25u);
  EXPECT_EQ(decodeValue(matrix[22], matrix[23]), -2.0);  // the ninth value
  EXPECT_EQ(decodeValue(matrix[6], matrix[7]), 0.5);     // after F0, identifier, command, sub-type
}

TEST(HeadTracker, AnswersTheQueryWithItsSettingsReportAndLogsWhatItReceived) {
  HeadTracker tracker;
  // Unlike the default report, so the reply shows that the setter took effect.
  const MidiBytes custom = {0xF0, 0x00, 0x21, 0x42, 0x42, 0x03, 0x02, 0x11, 0x06, 0xF7};
  tracker.setSettingsReport(custom);
  Recorder recorder;
  auto output = tracker.openOutput(tracker.listOutputs()[0].identifier);
  auto input = tracker.openInput(tracker.listInputs()[0].identifier, recorder);
  ASSERT_TRUE(output && input);
  input->start();

  output->sendMessageNow(sim::kTrackerCommand01.data(), sim::kTrackerCommand01.size());
  output->sendMessageNow(sim::kTrackerSettingsQuery.data(), sim::kTrackerSettingsQuery.size());
  ASSERT_TRUE(waitFor([&] { return recorder.calls > 0; }));
  // One reply to two messages: the first is logged but is not a query.
  EXPECT_EQ(recorder.taken(), std::vector<MidiBytes>{custom});
  EXPECT_EQ(tracker.receivedMessages(),
            (std::vector<MidiBytes>{sim::kTrackerCommand01, sim::kTrackerSettingsQuery}));
  EXPECT_EQ(tracker.log()[0].port, tracker.listOutputs()[0].identifier);
  EXPECT_FALSE(tracker.isStreaming());
}

TEST(HeadTracker, InItsBootloaderLogsButAnswersNothing) {
  HeadTracker tracker(TrackerPresence::Bootloader);
  Recorder recorder;
  auto output = tracker.openOutput(tracker.listOutputs()[0].identifier);
  auto input = tracker.openInput(tracker.listInputs()[0].identifier, recorder);
  input->start();
  output->sendMessageNow(sim::kTrackerSettingsQuery.data(), sim::kTrackerSettingsQuery.size());
  // With a normal tracker this would start the stream. Here receiveFromProgram returns after the
  // log entry, before it looks at either message's meaning.
  output->sendMessageNow(sim::kTrackerStartSettings.data(), sim::kTrackerStartSettings.size());
  ASSERT_TRUE(tracker.waitUntilDelivered());  // a reply, had one been queued, is in by now
  EXPECT_EQ(recorder.calls, 0);
  EXPECT_FALSE(tracker.isStreaming());
  EXPECT_EQ(tracker.receivedMessages().size(), 2u);
}

// The first report is held up for four report periods, as a loaded machine
// may hold up the tracker's thread: the reports it owes then follow at once,
// each with the angles of its own time.
TEST(HeadTracker, StreamsTheTrajectoryAfterTheStartSettings) {
  HeadTracker tracker;
  tracker.setReportRate(200);
  std::atomic<bool> heldUp{false};
  tracker.setTrajectory([&heldUp](double seconds) {
    // exchange gives false on the first call alone. The worker holds the tracker's state lock
    // during the sleep, so isStreaming() in the test may have to wait.
    if (!heldUp.exchange(true)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Yaw equals the time in seconds, so each report shows the time it was made for.
    return sim::TrackerAngles{static_cast<float>(seconds), -0.5f, 0.25f};
  });
  tracker.setExtraReports(true, true);
  Recorder recorder;
  auto output = tracker.openOutput(tracker.listOutputs()[0].identifier);
  auto input = tracker.openInput(tracker.listInputs()[0].identifier, recorder);
  input->start();
  output->sendMessageNow(sim::kTrackerStartSettings.data(), sim::kTrackerStartSettings.size());
  EXPECT_TRUE(tracker.isStreaming());
  // Three batches of three, as the extra reports are both on.
  ASSERT_TRUE(waitFor([&] { return recorder.calls >= 9; }));
  // First no new batch, then the one under way: the order leaves only whole batches in the
  // recorder.
  tracker.stopStreaming();
  ASSERT_TRUE(tracker.waitUntilDelivered());

  const auto messages = recorder.taken();
  double lastYaw = -1.0;
  // Each batch is orientation, quaternion, matrix. i + 2 is tested, not size() - 2, which would
  // wrap round for fewer than two messages.
  for (size_t i = 0; i + 2 < messages.size(); i += 3) {
    const auto& angles = messages[i];
    ASSERT_EQ(angles.size(), 13u);
    ASSERT_EQ(angles[5], 0x00);  // sub-type orientation
    const double yaw = decodeValue(angles[6], angles[7]);
    // A period of 5 ms is about 10 steps of 1/2048, so rounding cannot make two yaws equal.
    EXPECT_GT(yaw, lastYaw);  // time moves on along the trajectory
    lastYaw = yaw;
    EXPECT_EQ(decodeValue(angles[8], angles[9]), -0.5);
    EXPECT_EQ(decodeValue(angles[10], angles[11]), 0.25);
    ASSERT_EQ(messages[i + 1].size(), 15u);
    EXPECT_EQ(messages[i + 1][5], 0x01);
    ASSERT_EQ(messages[i + 2].size(), 25u);
    EXPECT_EQ(messages[i + 2][5], 0x02);
    // A unit quaternion: the sum of squares is 1 within the 2^-11 steps.
    double sum = 0;
    for (int k = 0; k < 4; ++k)
      sum += std::pow(decodeValue(messages[i + 1][6 + 2 * k], messages[i + 1][7 + 2 * k]), 2);
    // Rounding moves each part by at most 1/4096, and the sum of squares by about 0.001 at the
    // most, well inside 0.005.
    EXPECT_NEAR(sum, 1.0, 0.005);
  }
}

// Left alone, the head sweeps slowly from straight ahead to 30 degrees one
// way, back and 30 degrees the other way, every eight seconds.
TEST(HeadTracker, TurnsTheHeadSlowlyByDefault) {
  const double thirtyDegrees = std::acos(-1.0) / 6.0;
  struct Case {
    double seconds, yaw;
  };
  // One second is an eighth of a turn of the sine: 30 degrees * sin 45 = 21.2 degrees.
  const Case cases[] = {
      {0, 0}, {1, thirtyDegrees * std::sqrt(0.5)}, {2, thirtyDegrees}, {4, 0}, {6, -thirtyDegrees}, {8, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    const auto angles = sim::headSweep(c.seconds);
    EXPECT_NEAR(angles.yaw, c.yaw, 1e-6);
    EXPECT_EQ(angles.pitch, 0.0f);
    EXPECT_EQ(angles.roll, 0.0f);
  }
  const auto still = sim::stillHead({0.5f, -0.25f, 0.125f});
  for (double seconds : {0.0, 3.0}) {
    EXPECT_EQ(still(seconds).yaw, 0.5f);
    EXPECT_EQ(still(seconds).roll, 0.125f);
  }

  // The reports of a tracker nobody scripted follow the sweep.
  HeadTracker tracker;
  Recorder recorder;
  auto output = tracker.openOutput(tracker.listOutputs()[0].identifier);
  auto input = tracker.openInput(tracker.listInputs()[0].identifier, recorder);
  input->start();
  output->sendMessageNow(sim::kTrackerStartSettings.data(), sim::kTrackerStartSettings.size());
  // At 50 reports per second the tenth is due 0.2 s into the sweep, with the yaw near 0.08 radians
  // and still rising.
  ASSERT_TRUE(waitFor([&] { return recorder.calls >= 10; }));
  tracker.stopStreaming();
  ASSERT_TRUE(tracker.waitUntilDelivered());
  const auto messages = recorder.taken();
  double lastYaw = -1.0;
  for (const auto& report : messages) {
    ASSERT_EQ(report.size(), 13u);
    const double yaw = decodeValue(report[6], report[7]);
    EXPECT_GE(yaw, 0.0);  // the first of the ten reports come within the first two seconds
    EXPECT_GE(yaw, lastYaw);
    lastYaw = yaw;
  }
  EXPECT_GT(lastYaw, 0.0) << "the head has turned";
}

TEST(HeadTracker, DeliversOnlyToStartedInputs) {
  HeadTracker tracker;
  Recorder recorder;
  auto input = tracker.openInput(tracker.listInputs()[0].identifier, recorder);
  tracker.deliver(sim::TrackerFault::NonSysEx);
  // The worker drops the message, as it finds no started input; it is not kept for the later
  // start().
  ASSERT_TRUE(tracker.waitUntilDelivered());
  EXPECT_EQ(recorder.calls, 0);
  input->start();
  tracker.deliver(sim::TrackerFault::ShorterThanTwoBytes);
  tracker.deliver(sim::TrackerFault::Empty);
  ASSERT_TRUE(tracker.waitUntilDelivered());
  // An empty message still makes a call, with a count of 0.
  EXPECT_EQ(recorder.taken(), (std::vector<MidiBytes>{{0xF0}, {}}));
  EXPECT_EQ(tracker.startedInputs(), std::vector<std::string>{tracker.listInputs()[0].identifier});
}

TEST(HeadTracker, UnpluggedItLeavesTheListsAndItsOpenPortsGoDead) {
  HeadTracker tracker;
  Recorder recorder;
  auto output = tracker.openOutput(tracker.listOutputs()[0].identifier);
  auto input = tracker.openInput(tracker.listInputs()[0].identifier, recorder);
  input->start();
  output->sendMessageNow(sim::kTrackerStartSettings.data(), sim::kTrackerStartSettings.size());
  // The first report is due 20 ms after the start settings, so the stream normally ends here
  // before it has sent one.
  tracker.unplug();
  EXPECT_TRUE(tracker.listOutputs().empty());
  EXPECT_TRUE(tracker.listInputs().empty());
  EXPECT_FALSE(tracker.isStreaming());
  const int callsAtUnplug = recorder.calls;
  output->sendMessageNow(sim::kTrackerCommand01.data(), sim::kTrackerCommand01.size());
  // This is queued as usual, but the worker finds no listed input to give it to.
  tracker.deliver(sim::TrackerFault::NonSysEx);
  ASSERT_TRUE(tracker.waitUntilDelivered());
  EXPECT_EQ(recorder.calls, callsAtUnplug);
  // The second command went through an output no longer listed and was not logged.
  EXPECT_EQ(tracker.receivedMessages(), std::vector<MidiBytes>{sim::kTrackerStartSettings});
  EXPECT_EQ(tracker.openOutputs().size(), 1u);  // still held by the program
  EXPECT_EQ(tracker.openOutput("sim-tracker-out-1"), nullptr);
}

TEST(HeadTracker, OpeningFailsForUnlistedIdentifiersAndOnRequest) {
  HeadTracker tracker;
  Recorder recorder;
  EXPECT_EQ(tracker.openOutput("no such port"), nullptr);
  tracker.setOpenFailures(false, true);
  EXPECT_NE(tracker.openOutput(tracker.listOutputs()[0].identifier), nullptr);
  EXPECT_EQ(tracker.openInput(tracker.listInputs()[0].identifier, recorder), nullptr);
  // A refused opening leaves nothing registered.
  EXPECT_TRUE(tracker.openInputs().empty());
}

// Under the stress mode, stop() and the port's destruction each wait for a
// delivery in progress: nothing reaches the callback once they returned.
TEST(HeadTracker, NothingArrivesAfterStopOrCloseReturnedUnderStress) {
  HeadTracker tracker;
  tracker.startStress();
  for (int round = 0; round < 50; ++round) {
    Recorder recorder;
    auto input = tracker.openInput(tracker.listInputs()[0].identifier, recorder);
    input->start();
    ASSERT_TRUE(waitFor([&] { return recorder.calls > 0; }));
    input->stop();
    // stop() has waited for the delivery lock, so the count is final until the next start().
    const int atStop = recorder.calls;
    // Gives the stress thread time to deliver again if the input still took messages.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    EXPECT_EQ(recorder.calls, atStop);
    input->start();
    ASSERT_TRUE(waitFor([&] { return recorder.calls > atStop; }));
    // Closed while started, so that the destructor alone has to end the deliveries.
    input.reset();
    const int atClose = recorder.calls;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    EXPECT_EQ(recorder.calls, atClose);
  }
  tracker.stopStress();
  EXPECT_GT(tracker.deliveredCount(), 0u);
}

}  // namespace
