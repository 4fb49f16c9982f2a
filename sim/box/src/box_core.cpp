/*
 * Plays the device end of a USB HID link. A report written to a handle is checked against the
 * injected faults, answered by a handler looked up by address or bootloader command, and the reply
 * waits in that handle's queue until its arrival time, when read hands it out. The bus has no
 * timer: the entry points that depend on it first bring it up to date with the clock. Leaving the
 * bus raises a generation number, which is what invalidates handles opened before. The entry
 * points take the non-recursive mutex themselves, so handlers and the helpers they call must not
 * take it again.
 */
#include "box_core.h"

#include <algorithm>
#include <cstdio>

#include "base/clock.h"
#include "parameters.h"
#include "voq_usb_ids.h"

namespace sim::detail {
namespace {

std::string hexByte(uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// Cuts as well as pads: resize drops whatever lies past 64 bytes, so the result has exactly the
// size of a reply.
std::vector<uint8_t> padded(std::vector<uint8_t> bytes) {
  bytes.resize(kReplySize, 0);
  return bytes;
}

// A report that answers some other request.
std::vector<uint8_t> unrelatedTo(const std::array<uint8_t, kReportSize>& report) {
  // One flipped bit in each byte guarantees a mismatch with the echo: a request starting 0x42,
  // 0x05 gives 0x62, 0x04.
  return padded({static_cast<uint8_t>(report[1] ^ 0x20), static_cast<uint8_t>(report[2] ^ 0x01)});
}

// Reports arrive in time order, whatever order they were sent in.
void enqueue(Handle& handle, PendingReport report) {
  // upper_bound finds the first report due strictly later, so reports with equal times keep the
  // order they were queued in. Stale replies depend on this to come out ahead of a real reply due
  // at the same moment.
  auto later = std::upper_bound(handle.queue.begin(), handle.queue.end(), report.at_us,
                                [](uint64_t at, const PendingReport& queued) { return at < queued.at_us; });
  handle.queue.insert(later, std::move(report));
}

bool has(const std::vector<Fault>& faults, FaultKind kind) {
  return std::any_of(faults.begin(), faults.end(), [kind](const Fault& f) { return f.kind == kind; });
}

}  // namespace

// The registration has to come first: resetSettings runs the value loaders it adds, and would
// otherwise leave the settings empty.
BoxCore::BoxCore(const Persona& initial) : persona(initial) {
  registerAddressGroups(addresses_, bootloader_);
  resetPower();
  resetSettings();
}

// ==== HID entry points ====

void BoxCore::hidInit() {
  std::lock_guard<std::mutex> lock(mutex);
  ++counters.inits;
}

void BoxCore::hidExit() {
  std::lock_guard<std::mutex> lock(mutex);
  ++counters.exits;
}

bool BoxCore::listed(unsigned short vendorId, unsigned short productId) {
  const uint64_t now = base_clock_now_us();
  std::lock_guard<std::mutex> lock(mutex);
  refreshBus(now);
  return enumerates(vendorId, productId);
}

Handle* BoxCore::open(unsigned short vendorId, unsigned short productId) {
  const uint64_t now = base_clock_now_us();
  std::lock_guard<std::mutex> lock(mutex);
  ++counters.openAttempts;
  refreshBus(now);
  if (accessDenied || !enumerates(vendorId, productId)) return nullptr;
  ++counters.opens;
  // shared_from_this needs a box already owned by a shared_ptr, and keeps it alive as long as the
  // handle exists. The stored generation ties the handle to this stay on the bus.
  return new Handle{shared_from_this(), generation_, {}};
}

// Returns -1 for a dead handle, null data or a FailedWrite fault. A report stopped by a fault or a
// wrong length is logged with delivered still false and never reaches a handler.
int BoxCore::write(Handle& handle, const unsigned char* data, size_t length) {
  const uint64_t now = base_clock_now_us();
  std::lock_guard<std::mutex> lock(mutex);
  ++counters.writes;
  refreshBus(now);
  if (!alive(handle) || !data) return -1;

  Exchange exchange;
  exchange.now_us = now;
  // The report starts out zeroed, so a short one can be matched and logged without reading past
  // the caller's buffer.
  std::copy_n(data, std::min(length, kReportSize), exchange.report.begin());
  // Matching also counts the request for each fault it fits, so it must happen once per write;
  // reports of the wrong length count too.
  const std::vector<Fault> active = faults.match(personality, exchange.report);
  RequestRecord record{now, personality, exchange.report, false, {}};
  if (has(active, FaultKind::FailedWrite)) {
    requestLog.push_back(record);
    return -1;
  }
  for (const Fault& fault : active) {
    if (fault.kind == FaultKind::ShortWrite) {
      requestLog.push_back(record);
      // The result stays within 0..length: a fault length of 100 on a 65-byte report returns 65, a
      // negative one returns 0.
      return static_cast<int>(std::min<size_t>(length, static_cast<size_t>(std::max(fault.length, 0))));
    }
  }
  if (length != kReportSize) {
    violation(now, "report of " + std::to_string(length) + " bytes");
    requestLog.push_back(record);
    // The caller sees success although nothing is queued, so the mistake shows only in the
    // violation log and as a missing reply.
    return static_cast<int>(length);
  }
  record.delivered = true;
  // Bit 6 of the command byte marks a write and bits 0..5 hold the group, so 0x42 writes to group
  // 2. The entry is made before the handler runs, so refused writes are logged as well.
  if (personality == Personality::Application && (exchange.command() & 0x40)) {
    WriteRecord written{exchange.group(), exchange.index(), {}};
    std::copy_n(exchange.report.begin() + 3, written.payload.size(), written.payload.begin());
    writeLog.push_back(written);
  }

  std::optional<std::vector<uint8_t>> reply;
  // With either fault the handler does not run, so the request changes no settings. A Refusal wins
  // over a NoReply.
  if (has(active, FaultKind::Refusal)) {
    reply = padded({static_cast<uint8_t>(exchange.command() | 0x80), exchange.index()});
  } else if (!has(active, FaultKind::NoReply)) {
    reply = answer(exchange);
  }
  // Computed after answer, because the handler may set the delay.
  uint64_t replyAt = now + exchange.replyDelay_us;
  // Faults act in the order they were added: a ShortReply to 10 bytes followed by a ReplaceData
  // ends up at 64 bytes again, since the latter pads.
  for (const Fault& fault : active) {
    if (fault.kind == FaultKind::StaleReplies) {
      enqueue(handle, {unrelatedTo(exchange.report), now, fault.repeat});
    } else if (reply && fault.kind == FaultKind::ReplaceData) {
      // An application reply keeps its echo of command and index in front of the new data; a
      // bootloader reply has no echo and is replaced whole.
      std::vector<uint8_t> bytes(reply->begin(),
                                 reply->begin() + (personality == Personality::Application ? 2 : 0));
      bytes.insert(bytes.end(), fault.data.begin(), fault.data.end());
      reply = padded(bytes);
    } else if (reply && fault.kind == FaultKind::ShortReply) {
      reply->resize(std::min(reply->size(), static_cast<size_t>(std::max(fault.length, 0))));
    } else if (fault.kind == FaultKind::DelayedReply) {
      replyAt += fault.delay_us;
    }
  }
  if (reply) {
    enqueue(handle, {*reply, replyAt, 1});
    record.reply = *reply;
  }
  requestLog.push_back(record);
  return static_cast<int>(length);
}

// Returns the byte count, 0 when nothing arrived in time, or -1 when the box has left the bus. The
// sleep happens without the lock so that other threads can go on using the box; its end is fixed
// beforehand, so a report queued meanwhile does not shorten it.
int BoxCore::read(Handle& handle, unsigned char* data, size_t length, int timeout_ms) {
  uint64_t now = base_clock_now_us();
  // Without the clamp, a timeout of -1 would become an enormous unsigned wait.
  uint64_t wakeAt = now + static_cast<uint64_t>(std::max(timeout_ms, 0)) * 1000u;
  {
    std::lock_guard<std::mutex> lock(mutex);
    ++counters.reads;
    refreshBus(now);
    // Delivery comes before the check of the handle, so a reply already due still gets out after
    // its request took the box off the bus.
    if (auto delivered = deliver(handle, now, data, length)) return *delivered;
    if (!alive(handle)) return -1;
    // Whatever is still at the front is due after now, so the subtraction below cannot wrap.
    if (!handle.queue.empty()) wakeAt = std::min(wakeAt, handle.queue.front().at_us);
  }
  base_sleep_us(wakeAt - now);
  now = base_clock_now_us();
  std::lock_guard<std::mutex> lock(mutex);
  return deliver(handle, now, data, length).value_or(0);
}

std::optional<int> BoxCore::deliver(Handle& handle, uint64_t now_us, unsigned char* data, size_t length) {
  // The queue is sorted by time, so if the front is not due, nothing is.
  if (handle.queue.empty() || handle.queue.front().at_us > now_us) return std::nullopt;
  PendingReport& next = handle.queue.front();
  const size_t count = std::min(length, next.bytes.size());
  std::copy_n(next.bytes.begin(), count, data);
  // A report with repeat 3 is handed out three times before it makes way for the next; an endless
  // one is never removed here. Bytes that did not fit the caller's buffer are lost, not kept for
  // the next read.
  if (next.repeat != Fault::kEndless && --next.repeat == 0) handle.queue.pop_front();
  return static_cast<int>(count);
}

// ==== Requests ====

std::optional<std::vector<uint8_t>> BoxCore::answer(Exchange& exchange) {
  // An unknown bootloader command gets no reply at all, while an unknown application address is
  // refused.
  if (personality == Personality::Bootloader) {
    Handler handler = bootloader_.find(exchange.command());
    if (!handler) {
      violation(exchange.now_us, "unknown bootloader command " + hexByte(exchange.command()));
      return std::nullopt;
    }
    handler(*this, exchange);
    if (exchange.silent) return std::nullopt;
    return padded(exchange.data);
  }

  const bool isWrite = exchange.command() & 0x40;
  const AddressEntry* entry = addresses_.find(exchange.group(), exchange.index());
  const Handler handler = entry ? (isWrite ? entry->write : entry->read) : nullptr;
  if (exchange.command() & 0x80) {
    violation(exchange.now_us, "command byte " + hexByte(exchange.command()) + " with bit 7 set");
    exchange.refuse = true;
  } else if (!handler || persona.firmwareNumber() < entry->sinceFirmware) {
    violation(exchange.now_us, std::string(isWrite ? "write" : "read") + " of unknown address (" +
                                   std::to_string(exchange.group()) + "," + std::to_string(exchange.index()) +
                                   ") on firmware " + std::to_string(persona.firmwareNumber()));
    exchange.refuse = true;
  } else {
    handler(*this, exchange);
  }
  // Silence beats refusal if a handler sets both. A refusal echoes the command with bit 7 set:
  // 0x42 becomes 0xC2.
  if (exchange.silent) return std::nullopt;
  if (exchange.refuse) return padded({static_cast<uint8_t>(exchange.command() | 0x80), exchange.index()});
  // The reply is sized first and filled in place: command, index, then as
  // much of the data as fits.
  std::vector<uint8_t> reply(kReplySize, 0);
  reply[0] = exchange.command();
  reply[1] = exchange.index();
  std::copy_n(exchange.data.begin(), std::min(exchange.data.size(), reply.size() - 2), reply.begin() + 2);
  return reply;
}

namespace {

// Low byte first: the bytes 0x34, 0x12 give 0x1234. A value of fewer than two bytes counts as
// absent.
uint16_t u16Value(const ParameterValues& values, uint32_t key, uint16_t absent) {
  const auto it = values.find(key);
  if (it == values.end() || it->second.size() < 2) return absent;
  return static_cast<uint16_t>(it->second[0] | it->second[1] << 8);
}

uint8_t u8Value(const ParameterValues& values, uint32_t key) {
  const auto it = values.find(key);
  return it == values.end() || it->second.empty() ? 0 : it->second[0];
}

}  // namespace

// Must run after each change to the settings, or the audio side keeps using the old ones. The
// stores are relaxed: each field is whole in itself, but a reader may see some fields new and
// others still old.
void BoxCore::publishRoomView() {
  constexpr auto relaxed = std::memory_order_relaxed;
  constexpr uint8_t kFrontLeft = 0, kFrontRight = 1, kTrimSwitch = 0x04;
  room.leftMap.store(u16Value(values, parameterKey(7, 2, kFrontLeft), 1u << 0), relaxed);
  room.rightMap.store(u16Value(values, parameterKey(7, 2, kFrontRight), 1u << 1), relaxed);
  room.trim.store((u8Value(values, parameterKey(2, 10, 0)) & kTrimSwitch) != 0, relaxed);
  uint16_t inverted = 0;
  for (uint8_t o = 0; o < room.outputCodes.size(); ++o) {
    const uint32_t gain = u16Value(values, parameterKey(4, 0, o), kGainCodeZero);
    const uint32_t delay = u16Value(values, parameterKey(4, 1, o), 0);
    // Gain and delay share one word so that a reader gets a matching pair: gain code 2000 with
    // delay code 3 is stored as 3 * 65536 + 2000 = 198608.
    room.outputCodes[o].store(gain | delay << 16, relaxed);
    if (u8Value(values, parameterKey(4, 5, o)) != 0) inverted |= static_cast<uint16_t>(1u << o);
  }
  room.inverted.store(inverted, relaxed);
}

void BoxCore::violation(uint64_t now_us, std::string text) {
  violationLog.push_back({now_us, std::move(text)});
}

void BoxCore::setMeasurementMode(uint64_t now_us, int mode, int flag) {
  // Mode 2 with flag 1 is stored as 0x0102. The frame counters are sampled after this store, with
  // the box's lock held, so their source must not call back into anything that takes it.
  measurementMode.store(static_cast<uint32_t>(mode | flag << 8), std::memory_order_release);
  modeLog.push_back(
      {now_us, mode, flag, frameCounterSource ? frameCounterSource() : std::vector<uint64_t>{}});
}

// ==== Power ====

void BoxCore::resetPower() {
  power_ = persona.poweredOn ? persona.poweredOnValue() : 0;
  powerSteps_.clear();
}

uint8_t BoxCore::powerAt(uint64_t now_us) {
  // Steps take effect only when someone asks, so a late call catches up: with steps due at 100 and
  // 300, asking at 350 consumes both and returns the second state. This relies on the steps being
  // in time order.
  while (!powerSteps_.empty() && powerSteps_.front().first <= now_us) {
    power_ = powerSteps_.front().second;
    powerSteps_.erase(powerSteps_.begin());
  }
  return power_;
}

void BoxCore::startPowerOn(uint64_t now_us) {
  powerSteps_.clear();
  if (powerOnSequence.empty()) {
    power_ = persona.poweredOnValue();
    return;
  }
  for (const PowerStep& step : powerOnSequence) powerSteps_.emplace_back(now_us + step.after_us, step.state);
  // Applies steps without a delay at once; until the first step is due, the previous state stays.
  powerAt(now_us);
}

void BoxCore::powerOff() {
  // Steps left over from an unfinished power-on would otherwise switch the box on again later.
  powerSteps_.clear();
  power_ = 0;
}

// ==== The bus ====

bool BoxCore::enumerates(unsigned short vendorId, unsigned short productId) const {
  const unsigned short present = personality == Personality::Application ? VOQ_USB_APPLICATION_PRODUCT_ID
                                                                         : VOQ_USB_BOOTLOADER_PRODUCT_ID;
  return onBus && vendorId == VOQ_USB_VENDOR_ID && productId == present;
}

// Completes a scheduled return once its time has come. The personality changes here, not when the
// box leaves.
void BoxCore::refreshBus(uint64_t now_us) {
  if (onBus || !returnAt_us_ || now_us < *returnAt_us_) return;
  onBus = true;
  personality = returnAs_;
  returnAt_us_.reset();
}

void BoxCore::leaveBus() {
  onBus = false;
  // Handles opened earlier stay dead even after the box is back, because their generation no
  // longer matches.
  ++generation_;
  returnAt_us_.reset();
}

void BoxCore::setPresence(Presence presence) {
  if (presence == Presence::Absent) {
    leaveBus();
    return;
  }
  const Personality wanted =
      presence == Presence::Application ? Personality::Application : Personality::Bootloader;
  // Nothing changes in this case, so open handles survive.
  if (onBus && personality == wanted) return;
  leaveBus();
  personality = wanted;
  onBus = true;
}

void BoxCore::switchTo(uint64_t now_us, Personality target) {
  const Personality before = personality;
  leaveBus();
  if (switchOutcome == SwitchOutcome::NeverReturns) return;
  // Set after leaveBus, which clears any scheduled return. Leaving at 5000000 with the default
  // delay brings the box back at 6000000.
  returnAt_us_ = now_us + reenumerationDelay_us;
  returnAs_ = switchOutcome == SwitchOutcome::Switches ? target : before;
}

// ==== Faults ====

std::vector<Fault> FaultSet::match(Personality personality, const std::array<uint8_t, kReportSize>& report) {
  std::vector<Fault> active;
  for (Entry& entry : entries_) {
    const Fault& f = entry.fault;
    const bool application = personality == Personality::Application;
    if (f.personality && *f.personality != personality) continue;
    // In the application the command byte also carries the write bit, so only the group is
    // compared; the bootloader compares the whole byte and ignores index and write patterns.
    if (f.command && *f.command != (application ? (report[1] & 0x3F) : report[1])) continue;
    if (application && f.index && *f.index != report[2]) continue;
    if (application && f.write && *f.write != ((report[1] & 0x40) != 0)) continue;
    const uint64_t ordinal = ++entry.seen;
    // Ordinals start at 1, so from 3 with times 2 hits the third and fourth matching requests.
    // Subtracting after the first comparison cannot wrap, whereas from + times could overflow.
    if (ordinal >= f.from && ordinal - f.from < f.times) active.push_back(f);
  }
  return active;
}

}  // namespace sim::detail
