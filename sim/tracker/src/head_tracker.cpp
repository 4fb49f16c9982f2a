/*
 * Simulates a tracker in memory, with a worker thread in the part of the device. A message sent
 * through an output port is logged under the state lock and may queue a reply or begin streaming;
 * the worker takes due messages and reports, lets go of that lock and hands them to the started
 * inputs under a second one. The tracker and its ports share one Core, so a port can outlive the
 * tracker, though nothing is delivered after that. Where both locks are held, the delivery lock
 * comes first, because a callback may send.
 */
#include "sim/head_tracker.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t kCommandValues = 0x40;
constexpr uint8_t kCommandQuery = 0x02;
constexpr std::chrono::milliseconds kReplyDelay(2);
// The top of the 14-bit range, about 3.9995. Without this limit 4.0 would become 8192 steps, which
// a reader takes for -4.
constexpr double kLargestValue = 8191.0 / 2048.0;

// Six bytes of header, two per value and F7: 3 values make 13 bytes, 4 make 15 and 9 make 25.
MidiBytes valueReport(uint8_t subType, const float* values, size_t count) {
  MidiBytes bytes = {0xF0, 0x00, 0x21, 0x42, kCommandValues, subType};
  for (size_t i = 0; i < count; ++i) {
    const auto pair = encodeTrackerValue(values[i]);
    bytes.insert(bytes.end(), pair.begin(), pair.end());
  }
  bytes.push_back(0xF7);
  return bytes;
}

// The size test comes first, so that the indexes below exist. Bytes after the command are not
// looked at: any query with this header gets the settings report.
bool isSettingsQuery(const MidiBytes& bytes) {
  return bytes.size() >= 6 && bytes.front() == 0xF0 && bytes.back() == 0xF7 && bytes[1] == 0x00 &&
         bytes[2] == 0x21 && bytes[3] == 0x42 && bytes[4] == kCommandQuery;
}

const Midi::PortInfo* findPort(const Midi::PortList& ports, const std::string& identifier) {
  const auto found = std::find_if(ports.begin(), ports.end(),
                                  [&](const Midi::PortInfo& port) { return port.identifier == identifier; });
  return found == ports.end() ? nullptr : &*found;
}

// Z-Y-X (yaw, pitch, roll) rotation as a unit quaternion (w, x, y, z).
std::array<float, 4> quaternionOf(const TrackerAngles& a) {
  const double cy = std::cos(a.yaw / 2.0), sy = std::sin(a.yaw / 2.0);
  const double cp = std::cos(a.pitch / 2.0), sp = std::sin(a.pitch / 2.0);
  const double cr = std::cos(a.roll / 2.0), sr = std::sin(a.roll / 2.0);
  return {static_cast<float>(cr * cp * cy + sr * sp * sy), static_cast<float>(sr * cp * cy - cr * sp * sy),
          static_cast<float>(cr * sp * cy + sr * cp * sy), static_cast<float>(cr * cp * sy - sr * sp * cy)};
}

// Row by row, and a rotation only if q has length 1. For a yaw of 90 degrees w = z = 0.707, and
// the first row is 0, -1, 0.
std::array<float, 9> matrixOf(const std::array<float, 4>& q) {
  const float w = q[0], x = q[1], y = q[2], z = q[3];
  return {1 - 2 * (y * y + z * z), 2 * (x * y - w * z),     2 * (x * z + w * y),
          2 * (x * y + w * z),     1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
          2 * (x * z - w * y),     2 * (y * z + w * x),     1 - 2 * (x * x + y * y)};
}

// Identifiers depend on kind and number alone, so sim-tracker-out-1 is the same port in each mode
// that lists it. A port opened under Normal therefore goes on working under BothNames.
Midi::PortList portsOf(TrackerPresence presence, bool outputs) {
  const char* const kind = outputs ? "out" : "in";
  const auto tracker = [&](int n) {
    return Midi::PortInfo{kTrackerPortName, std::string("sim-tracker-") + kind + "-" + std::to_string(n)};
  };
  const Midi::PortInfo bootloader{kBootloaderPortName, std::string("sim-bootloader-") + kind};
  switch (presence) {
    case TrackerPresence::Absent:
      return {};
    case TrackerPresence::Normal:
      return {tracker(1)};
    case TrackerPresence::Bootloader:
      return {bootloader};
    case TrackerPresence::OutputOnly:
      return outputs ? Midi::PortList{tracker(1)} : Midi::PortList{};
    case TrackerPresence::InputOnly:
      return outputs ? Midi::PortList{} : Midi::PortList{tracker(1)};
    case TrackerPresence::DuplicateNames:
      return {tracker(1), tracker(2)};
    case TrackerPresence::BothNames:
      return {bootloader, tracker(1)};
  }
  return {};
}

}  // namespace

// Counts steps of 1/2048 and keeps the low 14 bits, which for a negative count is its two's
// complement. 0.78564453125 is 1609 steps = 12 * 128 + 73, sent as 0C 49; one step below zero is
// sent as 7F 7F.
std::array<uint8_t, 2> encodeTrackerValue(float value) {
  // NaN is caught first: it would pass through clamp unchanged, and lround has no specified result
  // for it.
  const double clamped =
      std::isnan(value) ? 0.0 : std::clamp(static_cast<double>(value), -4.0, kLargestValue);
  const long raw = std::lround(clamped * 2048.0) & 0x3FFF;
  return {static_cast<uint8_t>((raw >> 7) & 0x7F), static_cast<uint8_t>(raw & 0x7F)};
}

TrackerAngles headSweep(double seconds) {
  constexpr double kPi = 3.14159265358979323846;
  constexpr double kAmplitude = 30.0 * kPi / 180.0;
  constexpr double kPeriodSeconds = 8.0;
  return {static_cast<float>(kAmplitude * std::sin(2.0 * kPi * seconds / kPeriodSeconds)), 0.0f, 0.0f};
}

TrackerTrajectory stillHead(TrackerAngles angles) {
  return [angles](double) { return angles; };
}

MidiBytes orientationReport(const TrackerAngles& angles) {
  const float values[] = {angles.yaw, angles.pitch, angles.roll};
  return valueReport(0x00, values, 3);
}

MidiBytes quaternionReport(float w, float x, float y, float z) {
  const float values[] = {w, x, y, z};
  return valueReport(0x01, values, 4);
}

MidiBytes matrixReport(const std::array<float, 9>& values) { return valueReport(0x02, values.data(), 9); }

MidiBytes faultMessage(TrackerFault fault) {
  switch (fault) {
    case TrackerFault::MalformedLength:
      // Five value bytes where three values need six, so 12 bytes in place of 13.
      return {0xF0, 0x00, 0x21, 0x42, 0x40, 0x00, 0x0C, 0x49, 0x00, 0x00, 0x00, 0xF7};
    case TrackerFault::OddSettingsReport:
      return {0xF0, 0x00, 0x21, 0x42, 0x42, 0x03, 0x01, 0x04, 0x03, 0x11, 0xF7};
    case TrackerFault::ForeignManufacturer:
      return {0xF0, 0x00, 0x20, 0x29, 0x40, 0x00, 0x0C, 0x49, 0x00, 0x00, 0x00, 0x00, 0xF7};
    case TrackerFault::NonSysEx:
      return {0xB0, 0x07, 0x64};
    case TrackerFault::ShorterThanTwoBytes:
      return {0xF0};
    case TrackerFault::Empty:
      return {};
  }
  return {};
}

const MidiBytes kTrackerSettingsQuery = {0xF0, 0x00, 0x21, 0x42, 0x02, 0x03, 0x04, 0x11, 0xF7};
const MidiBytes kTrackerStartSettings = {0xF0, 0x00, 0x21, 0x42, 0x00, 0x00,
                                         0x08, 0x01, 0x01, 0x03, 0x40, 0xF7};
const MidiBytes kTrackerParam4Write = {0xF0, 0x00, 0x21, 0x42, 0x00, 0x04, 0x02, 0xF7};
const MidiBytes kTrackerCommand01 = {0xF0, 0x00, 0x21, 0x42, 0x01, 0x00, 0x01, 0xF7};
const MidiBytes kTrackerSettingsReport = {0xF0, 0x00, 0x21, 0x42, 0x42, 0x03,
                                          0x01, 0x04, 0x03, 0x11, 0x07, 0xF7};

// ---- The shared state of the tracker and its ports ----
//
// Two locks: `stateMutex` guards lists, log, queue and streaming;
// `deliveryMutex` is held while a message is handed to an input callback, so
// an input's stop() waits for a delivery in progress. A delivery may call
// back into the tracker (a send), so `stateMutex` is never held while
// delivering.

class InputPortImpl;

class HeadTracker::Core {
 public:
  struct Pending {
    Clock::time_point due;
    MidiBytes bytes;
  };

  mutable std::mutex stateMutex;
  std::condition_variable wake;
  std::condition_variable idle;
  Midi::PortList outputs;
  Midi::PortList inputs;
  bool outputsFail = false;
  bool inputsFail = false;
  MidiBytes settingsReport = kTrackerSettingsReport;
  Clock::duration reportPeriod = std::chrono::milliseconds(20);
  TrackerTrajectory trajectory;  // none: headSweep
  bool quaternionReports = false;
  bool matrixReports = false;
  bool streaming = false;
  Clock::time_point streamStart;
  Clock::time_point nextReport;
  std::deque<Pending> queue;
  // Set while a batch is out of the queue but still in the callbacks, when an empty queue does not
  // yet mean that all has arrived.
  bool delivering = false;
  bool shuttingDown = false;
  std::vector<TrackerLogEntry> messageLog;
  std::vector<std::string> openOutputIds;

  // Recursive, since a callback runs with it held and may itself stop, close or open an input.
  mutable std::recursive_mutex deliveryMutex;
  // Not owned: each port enters itself on construction and takes itself out on destruction, both
  // under deliveryMutex, so no pointer here outlives its port.
  std::vector<InputPortImpl*> inputPorts;
  std::atomic<uint64_t> delivered{0};

  std::thread worker;
  std::thread stress;
  std::atomic<bool> stressRunning{false};

  // Under stateMutex.
  void enqueue(Clock::time_point due, MidiBytes bytes) {
    // upper_bound puts a message behind others with the same due time, so equal ones leave in the
    // order they came.
    const auto at = std::upper_bound(queue.begin(), queue.end(), due,
                                     [](Clock::time_point t, const Pending& p) { return t < p.due; });
    queue.insert(at, Pending{due, std::move(bytes)});
    wake.notify_all();
  }

  std::vector<std::string> listedInputIds() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    std::vector<std::string> ids;
    for (const auto& port : inputs) ids.push_back(port.identifier);
    return ids;
  }

  void receiveFromProgram(const std::string& outputId, const uint8_t* bytes, size_t count) {
    std::lock_guard<std::mutex> lock(stateMutex);
    const Midi::PortInfo* port = findPort(outputs, outputId);
    if (port == nullptr) return;  // unplugged: the message is lost
    MidiBytes message(bytes, bytes + count);
    messageLog.push_back({outputId, message});
    if (port->name == kBootloaderPortName) return;
    const auto now = Clock::now();
    // The report is copied now; a later setSettingsReport does not change a reply already queued.
    if (isSettingsQuery(message)) enqueue(now + kReplyDelay, settingsReport);
    // Start settings must match in full. Sent again, they set trajectory time back to 0. The first
    // report is due one period later, at 0.02 s by default.
    if (message == kTrackerStartSettings) {
      streaming = true;
      streamStart = now;
      nextReport = now + reportPeriod;
      // A worker that had nothing to do sleeps without a time limit and must be woken to see the
      // new due time.
      wake.notify_all();
    }
  }

  // Called with stateMutex held, and so is the trajectory: one that calls a locking method of the
  // same tracker would deadlock.
  std::vector<MidiBytes> reportsAt(Clock::time_point due) const {
    const double seconds = std::chrono::duration<double>(due - streamStart).count();
    const TrackerAngles angles = trajectory ? trajectory(seconds) : headSweep(seconds);
    std::vector<MidiBytes> reports{orientationReport(angles)};
    const auto q = quaternionOf(angles);
    if (quaternionReports) reports.push_back(quaternionReport(q[0], q[1], q[2], q[3]));
    if (matrixReports) reports.push_back(matrixReport(matrixOf(q)));
    return reports;
  }

  void deliverNow(const MidiBytes& bytes, const std::vector<std::string>& listedInputs);

  void run() {
    std::unique_lock<std::mutex> lock(stateMutex);
    while (!shuttingDown) {
      const auto now = Clock::now();
      std::vector<MidiBytes> batch;
      if (!queue.empty() && queue.front().due <= now) {
        batch.push_back(std::move(queue.front().bytes));
        queue.pop_front();
      } else if (streaming && nextReport <= now) {
        // A report carries the angles of its due time, as the tracker samples
        // on its own tick: a late worker delays it but does not change it.
        batch = reportsAt(nextReport);
        // Due times stay on the period unless the worker is more than one period late; then the
        // next report is due at once and the ticks between are left out. With a period of 20 ms, a
        // report due at 100 and now at 190, the next is due at 190, not 120.
        nextReport = std::max(nextReport + reportPeriod, now);
      }
      if (!batch.empty()) {
        delivering = true;
        // The callbacks may send, which takes stateMutex, and listedInputIds takes it too, so it
        // must be free here.
        lock.unlock();
        const auto listed = listedInputIds();
        for (const auto& bytes : batch) deliverNow(bytes, listed);
        lock.lock();
        delivering = false;
        idle.notify_all();
        continue;
      }
      idle.notify_all();
      auto wakeAt = Clock::time_point::max();
      if (!queue.empty()) wakeAt = queue.front().due;
      if (streaming) wakeAt = std::min(wakeAt, nextReport);
      // With nothing queued and no stream, only a notify ends the wait. A wake-up without cause
      // does no harm, as each pass works everything out afresh.
      if (wakeAt == Clock::time_point::max())
        wake.wait(lock);
      else
        wake.wait_until(lock, wakeAt);
    }
  }

  void runStress() {
    const std::vector<MidiBytes> mix = {
        orientationReport({0.5f, -0.25f, 0.125f}),   quaternionReport(1.0f, 0.0f, 0.0f, 0.0f),
        matrixReport({1, 0, 0, 0, 1, 0, 0, 0, 1}),   kTrackerSettingsReport,
        faultMessage(TrackerFault::NonSysEx),        faultMessage(TrackerFault::ShorterThanTwoBytes),
        faultMessage(TrackerFault::MalformedLength),
    };
    // Bypasses the queue, so waitUntilDelivered knows nothing of these messages. deliverNow locks
    // for each one, so stress and worker never call a callback at the same time, and stop() can
    // get in between two messages.
    for (size_t i = 0; stressRunning.load(); ++i) {
      deliverNow(mix[i % mix.size()], listedInputIds());
      std::this_thread::yield();
    }
  }
};

class InputPortImpl final : public Midi::InputPort {
 public:
  InputPortImpl(std::shared_ptr<HeadTracker::Core> core, std::string identifier,
                Midi::InputCallback& callback)
      : core(std::move(core)), identifier(std::move(identifier)), callback(callback) {
    std::lock_guard<std::recursive_mutex> lock(this->core->deliveryMutex);
    this->core->inputPorts.push_back(this);
  }

  ~InputPortImpl() override {
    // Waits for a delivery in progress on another thread, so the callback is not called once the
    // port is gone. On the delivering thread itself the lock is already held and this goes
    // straight on.
    std::lock_guard<std::recursive_mutex> lock(core->deliveryMutex);
    auto& ports = core->inputPorts;
    ports.erase(std::remove(ports.begin(), ports.end(), this), ports.end());
  }

  void start() override {
    std::lock_guard<std::recursive_mutex> lock(core->deliveryMutex);
    started = true;
  }

  void stop() override {
    std::lock_guard<std::recursive_mutex> lock(core->deliveryMutex);
    started = false;
  }

  const std::shared_ptr<HeadTracker::Core> core;
  const std::string identifier;
  // Only a reference: the callback object must outlive the port.
  Midi::InputCallback& callback;
  bool started = false;  // under deliveryMutex
};

class OutputPortImpl final : public Midi::OutputPort {
 public:
  OutputPortImpl(std::shared_ptr<HeadTracker::Core> core, std::string identifier)
      : core(std::move(core)), identifier(std::move(identifier)) {}

  ~OutputPortImpl() override {
    std::lock_guard<std::mutex> lock(core->stateMutex);
    auto& ids = core->openOutputIds;
    const auto found = std::find(ids.begin(), ids.end(), identifier);
    if (found != ids.end()) ids.erase(found);
  }

  void sendMessageNow(const uint8_t* bytes, size_t count) override {
    core->receiveFromProgram(identifier, bytes, count);
  }

 private:
  const std::shared_ptr<HeadTracker::Core> core;
  const std::string identifier;
};

void HeadTracker::Core::deliverNow(const MidiBytes& bytes, const std::vector<std::string>& listedInputs) {
  std::lock_guard<std::recursive_mutex> lock(deliveryMutex);
  // By index, because a callback may open or close inputs and so change the vector, which would
  // spoil an iterator.
  for (size_t i = 0; i < inputPorts.size(); ++i) {
    InputPortImpl* port = inputPorts[i];
    if (!port->started) continue;
    if (std::find(listedInputs.begin(), listedInputs.end(), port->identifier) == listedInputs.end()) continue;
    ++delivered;
    port->callback.handleIncomingMidi(bytes.data(), bytes.size());
  }
}

// ---- HeadTracker ----

HeadTracker::HeadTracker(TrackerPresence presence) : core(std::make_shared<Core>()) {
  setPresence(presence);
  core->worker = std::thread([c = core.get()] { c->run(); });
}

HeadTracker::~HeadTracker() {
  stopStress();
  {
    // Set under the lock, so the worker cannot miss the notify between testing the flag and going
    // to sleep. Messages still queued are dropped.
    std::lock_guard<std::mutex> lock(core->stateMutex);
    core->shuttingDown = true;
    core->wake.notify_all();
  }
  core->worker.join();
}

void HeadTracker::setPresence(TrackerPresence presence) {
  setPorts(portsOf(presence, true), portsOf(presence, false));
}

void HeadTracker::setPorts(Midi::PortList outputs, Midi::PortList inputs) {
  std::lock_guard<std::mutex> lock(core->stateMutex);
  core->outputs = std::move(outputs);
  core->inputs = std::move(inputs);
}

void HeadTracker::unplug() {
  std::lock_guard<std::mutex> lock(core->stateMutex);
  core->outputs.clear();
  core->inputs.clear();
  core->streaming = false;
  // Replies not yet taken by the worker are dropped, and the emptied queue may be what
  // waitUntilDelivered waits for.
  core->queue.clear();
  core->idle.notify_all();
}

void HeadTracker::setOpenFailures(bool outputsFail, bool inputsFail) {
  std::lock_guard<std::mutex> lock(core->stateMutex);
  core->outputsFail = outputsFail;
  core->inputsFail = inputsFail;
}

void HeadTracker::setSettingsReport(MidiBytes report) {
  std::lock_guard<std::mutex> lock(core->stateMutex);
  core->settingsReport = std::move(report);
}

void HeadTracker::setReportRate(double reportsPerSecond) {
  std::lock_guard<std::mutex> lock(core->stateMutex);
  // 50 per second gives 20 ms, 200 gives 5 ms. The rate must be above 0. A report already
  // scheduled keeps its due time.
  core->reportPeriod =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / reportsPerSecond));
}

void HeadTracker::setTrajectory(TrackerTrajectory trajectory) {
  std::lock_guard<std::mutex> lock(core->stateMutex);
  core->trajectory = std::move(trajectory);
}

void HeadTracker::setExtraReports(bool quaternion, bool matrix) {
  std::lock_guard<std::mutex> lock(core->stateMutex);
  core->quaternionReports = quaternion;
  core->matrixReports = matrix;
}

void HeadTracker::stopStreaming() {
  std::lock_guard<std::mutex> lock(core->stateMutex);
  // A batch the worker has already taken is still delivered; waitUntilDelivered after this call
  // sees it out.
  core->streaming = false;
}

bool HeadTracker::isStreaming() const {
  std::lock_guard<std::mutex> lock(core->stateMutex);
  return core->streaming;
}

void HeadTracker::deliver(MidiBytes bytes) {
  std::lock_guard<std::mutex> lock(core->stateMutex);
  // Goes ahead of a reply that is not due yet: a message queued 1 ms after a query overtakes its
  // answer, due at 2 ms.
  core->enqueue(Clock::now(), std::move(bytes));
}

bool HeadTracker::waitUntilDelivered(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(core->stateMutex);
  // Also waits for replies due later, since they are in the queue. Called from a callback on the
  // worker it could only time out, as delivering is true there.
  return core->idle.wait_for(lock, timeout, [this] { return core->queue.empty() && !core->delivering; });
}

void HeadTracker::startStress() {
  if (core->stressRunning.exchange(true)) return;
  core->stress = std::thread([c = core.get()] { c->runStress(); });
}

void HeadTracker::stopStress() {
  // Ends the loop and tells in one step whether there is a thread to join, so a second call does
  // nothing.
  if (!core->stressRunning.exchange(false)) return;
  core->stress.join();
}

uint64_t HeadTracker::deliveredCount() const { return core->delivered.load(); }

std::vector<TrackerLogEntry> HeadTracker::log() const {
  std::lock_guard<std::mutex> lock(core->stateMutex);
  return core->messageLog;
}

std::vector<MidiBytes> HeadTracker::receivedMessages() const {
  std::vector<MidiBytes> messages;
  // log() returns a copy, so moving the bytes out leaves the log itself whole.
  for (auto& entry : log()) messages.push_back(std::move(entry.bytes));
  return messages;
}

void HeadTracker::clearLog() {
  std::lock_guard<std::mutex> lock(core->stateMutex);
  core->messageLog.clear();
}

std::vector<std::string> HeadTracker::openOutputs() const {
  std::lock_guard<std::mutex> lock(core->stateMutex);
  return core->openOutputIds;
}

std::vector<std::string> HeadTracker::openInputs() const {
  std::lock_guard<std::recursive_mutex> lock(core->deliveryMutex);
  std::vector<std::string> ids;
  for (const auto* port : core->inputPorts) ids.push_back(port->identifier);
  return ids;
}

std::vector<std::string> HeadTracker::startedInputs() const {
  std::lock_guard<std::recursive_mutex> lock(core->deliveryMutex);
  std::vector<std::string> ids;
  for (const auto* port : core->inputPorts)
    if (port->started) ids.push_back(port->identifier);
  return ids;
}

Midi::PortList HeadTracker::listOutputs() {
  std::lock_guard<std::mutex> lock(core->stateMutex);
  return core->outputs;
}

Midi::PortList HeadTracker::listInputs() {
  std::lock_guard<std::mutex> lock(core->stateMutex);
  return core->inputs;
}

std::unique_ptr<Midi::OutputPort> HeadTracker::openOutput(const std::string& identifier) {
  std::lock_guard<std::mutex> lock(core->stateMutex);
  if (core->outputsFail || findPort(core->outputs, identifier) == nullptr) return nullptr;
  core->openOutputIds.push_back(identifier);
  return std::make_unique<OutputPortImpl>(core, identifier);
}

std::unique_ptr<Midi::InputPort> HeadTracker::openInput(const std::string& identifier,
                                                        Midi::InputCallback& callback) {
  {
    // stateMutex is let go before the port's constructor takes deliveryMutex. A delivering thread
    // takes them the other way round when its callback sends, so holding both here could deadlock.
    std::lock_guard<std::mutex> lock(core->stateMutex);
    if (core->inputsFail || findPort(core->inputs, identifier) == nullptr) return nullptr;
  }
  return std::make_unique<InputPortImpl>(core, identifier, callback);
}

}  // namespace sim
