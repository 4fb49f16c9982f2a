/*
 * Plays a serial sensor on the master side of a pseudo-terminal from one thread. Each turn of that
 * thread reads commands, sends the frames of a due tick and waits on the project clock. The public
 * setters only change state under the mutex, and the thread picks it up at a later tick.
 * Construction returns once the thread has joined the clock; destruction sets the stop flag, wakes
 * the clock and joins the thread before the descriptors close.
 */
#include "sim/serial_sensor.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "base/clock.h"

namespace sim {
namespace {

constexpr uint8_t kStart = 0x55;
constexpr double kDpsPerStep = 2000.0 / 32768.0;
constexpr int kDefaultRateHz = 10;
// The longest clock time between two looks for commands; arriving bytes do not wake the thread's
// wait on the clock.
constexpr uint64_t kCommandPollUs = 10000;
constexpr size_t kMidFrameTail = 6;
// The slave's line discipline holds about 4 KB; more waits in the pseudo-terminal.
constexpr int kLineBufferBytes = 4000;
// With pauses of at least 20 microseconds, the checks give up after 2 ms or somewhat more.
constexpr int kDeliveryChecks = 100;

struct RateCode {
  uint8_t code;
  int rate_hz;
};
constexpr RateCode kRateCodes[] = {{0x03, 1},  {0x04, 2},  {0x05, 5},   {0x06, 10},
                                   {0x07, 20}, {0x08, 50}, {0x09, 100}, {0x0B, 200}};

void append(std::vector<uint8_t>& out, const std::array<uint8_t, 11>& frame) {
  out.insert(out.end(), frame.begin(), frame.end());
}

}  // namespace

struct SerialSensor::Impl {
  int master = -1;
  int slave = -1;  // kept open: the master reads EIO while no slave is open
  std::string slavePath;
  std::thread thread;
  // Atomic because the loop and the clock's wake-up test read it without the mutex.
  std::atomic<bool> stopping{false};

  mutable std::mutex mutex;  // everything below
  int rateHz = kDefaultRateHz;
  bool unlocked = false;
  // Bytes not yet parsed; up to 4 stay here between reads as the start of a command.
  std::vector<uint8_t> received;
  std::vector<std::array<uint8_t, 5>> commands;
  uint64_t gyroFrames = 0;
  std::vector<RateSegment> profile;
  uint64_t profileStartUs = 0;
  bool silent = false;
  bool midFrame = false;
  size_t garbage = 0;
  int badSums = 0;
  int startBytesInData = 0;
  std::vector<uint8_t> foreignTypes;
  size_t burst = 0;

  Impl() {
    // Non-blocking, so that a read without commands returns at once instead of stalling the
    // thread, and virtual time with it.
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
      throw std::runtime_error("no pseudo-terminal");
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) throw std::runtime_error("no pseudo-terminal name");
    slavePath = name;
    slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave < 0) throw std::runtime_error("pseudo-terminal slave does not open");
    termios raw{};
    tcgetattr(slave, &raw);
    // Without raw mode the line discipline would echo frames back to the master, where they would
    // be read as commands, and would alter some byte values.
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
  }

  ~Impl() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }

  void run(std::promise<void>& joined) {
    base_clock_join();
    // Signalled only after joining, which is what the constructor waits for.
    joined.set_value();
    uint64_t nextTick = base_clock_now_us();
    // Differs from every real rate, so the first turn takes the rate-change branch and the first
    // tick falls one period after the start, 100000 us at 10 Hz.
    int tickRate = 0;
    while (!stopping.load()) {
      readCommands();
      const uint64_t now = base_clock_now_us();
      const int rate = currentRate();
      if (rate != tickRate) {
        tickRate = rate;
        // A new rate starts a new grid from now: after a change to 50 Hz the next tick comes 20000
        // us later.
        nextTick = now + 1000000 / static_cast<uint64_t>(rate);
      } else if (now >= nextTick) {
        tick(now);
        // Counts from the planned time rather than from now, so lateness does not add up; a late
        // thread catches up tick by tick.
        nextTick += 1000000 / static_cast<uint64_t>(rate);
      }
      const uint64_t wake = std::min(nextTick, now + kCommandPollUs);
      // The callback lets base_clock_notify end the wait early once stopping is set.
      base_clock_wait_us(
          wake > now ? wake - now : 0, [](void* self) { return static_cast<Impl*>(self)->stopping.load(); },
          this);
    }
    // A thread that stayed joined but no longer waited would hold virtual time still.
    base_clock_leave();
  }

  int currentRate() const {
    std::lock_guard<std::mutex> lock(mutex);
    return rateHz;
  }

  void readCommands() {
    uint8_t bytes[256];
    ssize_t got;
    std::lock_guard<std::mutex> lock(mutex);
    while ((got = read(master, bytes, sizeof bytes)) > 0) received.insert(received.end(), bytes, bytes + got);
    // Commands are FF AA and three bytes; anything else is skipped.
    size_t at = 0;
    // With 00 FF AA 69 88 B5 the first byte is skipped and the other five form a command. An
    // incomplete command stays for the next read.
    while (received.size() - at >= 5) {
      if (received[at] != 0xFF || received[at + 1] != 0xAA) {
        ++at;
        continue;
      }
      std::array<uint8_t, 5> command;
      std::copy_n(received.begin() + static_cast<long>(at), 5, command.begin());
      // Recorded before it is applied, so ignored commands are listed too.
      commands.push_back(command);
      apply(command);
      at += 5;
    }
    received.erase(received.begin(), received.begin() + static_cast<long>(at));
  }

  // Called with the mutex held.
  void apply(const std::array<uint8_t, 5>& c) {
    if (c[2] == 0x69 && c[3] == 0x88 && c[4] == 0xB5) {
      unlocked = true;
    } else if (c[2] == 0x03 && c[4] == 0x00 && unlocked) {
      // One unlock serves one set-rate command, even when its code is not in the table and the
      // rate stays as it was.
      unlocked = false;
      for (const RateCode& entry : kRateCodes) {
        if (entry.code == c[3]) rateHz = entry.rate_hz;
      }
    }
  }

  std::array<double, 3> rateAt(uint64_t now) const {
    double t = static_cast<double>(now - profileStartUs) / 1e6;
    for (const RateSegment& segment : profile) {
      // With segments of 0.45 s and 0.5 s, t = 0.5 leaves 0.05 and lands in the second. A time
      // exactly at a segment's end belongs to the next one.
      if (t < segment.seconds) return segment.rate_dps;
      t -= segment.seconds;
    }
    return {0.0, 0.0, 0.0};
  }

  std::array<uint8_t, 11> nextFrame(uint8_t type, std::array<uint8_t, 8> data) {
    if (type == 0x52) {
      ++gyroFrames;
      if (startBytesInData > 0) {
        --startBytesInData;
        // Changed before the sum is computed, so the frame stays valid; these are bytes 8 and 9 of
        // the frame.
        data[6] = data[7] = kStart;
      }
    }
    std::array<uint8_t, 11> f = frame(type, data);
    if (badSums > 0) {
      --badSums;
      // Adding 1 modulo 256 always gives a different value, 0xFF becoming 0x00.
      f[10] = static_cast<uint8_t>(f[10] + 1);
    }
    return f;
  }

  void tick(uint64_t now) {
    std::vector<uint8_t> out;
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Pending faults are kept and come out with the first tick after the silence.
      if (silent) return;
      const std::array<uint8_t, 8> rates = rateData(rateAt(now));
      if (midFrame) {
        // Built with frame instead of nextFrame, so the fragment is not counted as sent and uses
        // up no pending fault. The tail is data bytes 3 to 7 and the sum.
        const std::array<uint8_t, 11> f = frame(0x52, rates);
        out.insert(out.end(), f.end() - kMidFrameTail, f.end());
        midFrame = false;
      }
      // The values cycle through 0x20 to 0x4F and so never contain the start byte 0x55.
      for (size_t i = 0; i < garbage; ++i) out.push_back(static_cast<uint8_t>(0x20 + i % 0x30));
      garbage = 0;
      for (uint8_t type : foreignTypes) append(out, frame(type, {1, 2, 3, 4, 5, 6, 7, 8}));
      foreignTypes.clear();
      while (out.size() < burst) append(out, nextFrame(0x52, rates));
      // The size tested for the burst includes any fault bytes before it. With none, 4096 gives
      // 373 frames, 4103 bytes, ahead of the regular three.
      burst = 0;
      append(out, nextFrame(0x51, {0, 0, 0, 0, 0x00, 0x08, 0, 0}));  // 1 g down
      append(out, nextFrame(0x52, rates));
      append(out, nextFrame(0x53, {0, 0, 0, 0, 0, 0, 0, 0}));
    }
    // Taken before writing, so bytes the reader has left from earlier ticks count towards the
    // amount to wait for. The mutex is already released here, so writing and waiting do not block
    // the setters.
    const int queued = slaveQueued();
    // What the pseudo-terminal cannot take is lost, as on a serial line.
    size_t at = 0;
    ssize_t written;
    while (at < out.size() && (written = write(master, out.data() + at, out.size() - at)) > 0) {
      at += static_cast<size_t>(written);
    }
    // Capped because the slave never reports a large burst in full; an uncapped target would use
    // up every check.
    awaitDelivery(std::min(queued + static_cast<int>(at), kLineBufferBytes));
  }

  int slaveQueued() const {
    int bytes = 0;
    return ioctl(slave, FIONREAD, &bytes) == 0 ? bytes : 0;
  }

  // A pseudo-terminal hands written bytes to the slave a moment later, on a
  // kernel worker; waiting for them (briefly, in real time) makes every byte
  // of a tick readable before time moves on. A reader that takes bytes
  // meanwhile only shortens the wait.
  void awaitDelivery(int queuedBytes) const {
    for (int check = 0; check < kDeliveryChecks && slaveQueued() < queuedBytes; ++check) {
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  }
};

SerialSensor::SerialSensor() : impl_(std::make_unique<Impl>()) {
  // Needs no lock, as the thread does not exist yet.
  impl_->profileStartUs = base_clock_now_us();
  std::promise<void> joined;
  std::future<void> hasJoined = joined.get_future();
  Impl* impl = impl_.get();
  impl_->thread = std::thread([impl, joined = std::move(joined)]() mutable { impl->run(joined); });
  hasJoined.wait();  // time must not move on before the sensor takes part
}

SerialSensor::~SerialSensor() {
  impl_->stopping = true;
  // Without this the join could hang: under the virtual clock, time stands still while a
  // participating caller is blocked in join.
  base_clock_notify();
  impl_->thread.join();
}

std::string SerialSensor::path() const { return impl_->slavePath; }

void SerialSensor::setProfile(const std::vector<RateSegment>& segments) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // Profile and start time change under one lock, so no tick combines the new profile with the old
  // start.
  impl_->profile = segments;
  impl_->profileStartUs = base_clock_now_us();
}

int SerialSensor::rateHz() const { return impl_->currentRate(); }

std::vector<std::array<uint8_t, 5>> SerialSensor::commands() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->commands;
}

uint64_t SerialSensor::gyroFramesSent() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->gyroFrames;
}

void SerialSensor::setSilent(bool silent) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->silent = silent;
}

void SerialSensor::startMidFrame() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->midFrame = true;
}

void SerialSensor::injectGarbage(size_t bytes) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // Repeated calls before a tick add up, unlike injectBurst, which keeps the largest request.
  impl_->garbage += bytes;
}

void SerialSensor::corruptChecksums(int frames) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->badSums += frames;
}

void SerialSensor::putStartBytesInData(int frames) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->startBytesInData += frames;
}

void SerialSensor::injectForeignType(uint8_t type) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->foreignTypes.push_back(type);
}

void SerialSensor::injectBurst(size_t bytes) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->burst = std::max(impl_->burst, bytes);
}

std::array<uint8_t, 11> SerialSensor::frame(uint8_t type, const std::array<uint8_t, 8>& data) {
  std::array<uint8_t, 11> f{kStart, type};
  std::copy(data.begin(), data.end(), f.begin() + 2);
  unsigned sum = 0;
  // The sum covers the start byte and the type too: type 0x53 with zero data gives 0x55 + 0x53 =
  // 0xA8.
  for (size_t i = 0; i < 10; ++i) sum += f[i];
  f[10] = static_cast<uint8_t>(sum & 0xFF);
  return f;
}

std::array<uint8_t, 8> SerialSensor::rateData(const std::array<double, 3>& rate_dps) {
  std::array<uint8_t, 8> data{};
  for (size_t axis = 0; axis < 3; ++axis) {
    // Clamped before the cast, since converting an out-of-range double to int16_t is undefined. 90
    // deg/s is 1474.56 steps, rounded to 1475 and stored as C3 05; 2000 deg/s would be 32768 and
    // becomes 32767.
    const double steps = std::clamp(std::round(rate_dps[axis] / kDpsPerStep), -32768.0, 32767.0);
    // The unsigned detour keeps the two's complement bits: -492 becomes 0xFE14, stored as 14 FE.
    const auto raw = static_cast<uint16_t>(static_cast<int16_t>(steps));
    data[2 * axis] = static_cast<uint8_t>(raw & 0xFF);
    data[2 * axis + 1] = static_cast<uint8_t>(raw >> 8);
  }
  return data;
}

}  // namespace sim
