/*
 * Forwards the public Box interface to a BoxCore that the HID backend also works on once it is
 * activated. Most calls run a small callable under the core's mutex and hand back a copy, so
 * callers hold no reference into shared state. The getters for the measurement mode and the room
 * model read atomics instead and take no lock, so changes to the settings have to be published to
 * them. BoxBackendScope and installSimulatedBox put the core behind the device library, for a
 * scope or for the rest of the process.
 */
#include "sim/box.h"

#include <limits>

#include "base/clock.h"
#include "box_core.h"
#include "parameters.h"

namespace sim {

using detail::BoxCore;

// `write` stays unset, so reads and writes of the address both match. With the default `from` and
// `times` the fault starts at the first match and does not run out; callers can narrow the
// returned fault.
Fault Fault::onAddress(FaultKind kind, uint8_t group, uint8_t index) {
  Fault fault;
  fault.kind = kind;
  fault.personality = Personality::Application;
  fault.command = group;
  fault.index = index;
  return fault;
}

Fault Fault::onBootCommand(FaultKind kind, uint8_t command) {
  Fault fault;
  fault.kind = kind;
  fault.personality = Personality::Bootloader;
  fault.command = command;
  return fault;
}

// The core is held by shared pointer because activate is handed the same one: box and backend work
// on a single state.
Box::Box(const Persona& persona) : core_(std::make_shared<BoxCore>(persona)) {}
Box::~Box() = default;

namespace {

// The result is built before the lock is released, so a copied log or persona is consistent. The
// callable runs before this returns, which is why callers may capture their parameters by
// reference. The mutex is not recursive: a callable must not call a Box method that locks.
template <typename Result, typename Read>
Result locked(BoxCore& core, Read read) {
  std::lock_guard<std::mutex> lock(core.mutex);
  return read(core);
}

}  // namespace

Persona Box::persona() const {
  return locked<Persona>(*core_, [](BoxCore& c) { return c.persona; });
}

void Box::setPersona(const Persona& persona) {
  locked<void>(*core_, [&](BoxCore& c) {
    // The persona goes in first because both resets work from it. One lock spans all three steps,
    // so no other locked call sees the new persona with the old settings.
    c.persona = persona;
    c.resetPower();
    c.resetSettings();
  });
}

void Box::setPresence(Presence presence) {
  locked<void>(*core_, [&](BoxCore& c) { c.setPresence(presence); });
}

void Box::setAccessDenied(bool denied) {
  locked<void>(*core_, [&](BoxCore& c) { c.accessDenied = denied; });
}

void Box::setSwitchOutcome(SwitchOutcome outcome) {
  locked<void>(*core_, [&](BoxCore& c) { c.switchOutcome = outcome; });
}

void Box::setReenumerationDelay(uint64_t delay_us) {
  locked<void>(*core_, [&](BoxCore& c) { c.reenumerationDelay_us = delay_us; });
}

void Box::setPowerOnSequence(std::vector<PowerStep> steps) {
  locked<void>(*core_, [&](BoxCore& c) { c.powerOnSequence = std::move(steps); });
}

void Box::setPowerSwitchDuration(uint64_t duration_us) {
  locked<void>(*core_, [&](BoxCore& c) { c.powerSwitchDuration_us = duration_us; });
}

void Box::setStoreDuration(uint64_t duration_us) {
  locked<void>(*core_, [&](BoxCore& c) { c.storeDuration_us = duration_us; });
}

void Box::injectFault(const Fault& fault) {
  locked<void>(*core_, [&](BoxCore& c) { c.faults.add(fault); });
}

void Box::clearFaults() {
  locked<void>(*core_, [](BoxCore& c) { c.faults.clear(); });
}

MeasurementMode Box::measurementMode() const {
  // Mode and flag share one atomic word, so a reader cannot get the mode of one write with the
  // flag of another. The mode is the low byte: 0x0103 is mode 3, flag 1.
  const uint32_t packed = core_->measurementMode.load(std::memory_order_acquire);
  return {static_cast<int>(packed & 0xFF), static_cast<int>(packed >> 8)};
}

uint8_t Box::powerState() const {
  // The state is asked for at the project clock's present time, so a scripted power-on sequence
  // advances with that clock and needs no request in between.
  const uint64_t now = base_clock_now_us();
  return locked<uint8_t>(*core_, [now](BoxCore& c) { return c.powerAt(now); });
}

Personality Box::personality() const {
  return locked<Personality>(*core_, [](BoxCore& c) { return c.personality; });
}

bool Box::onBus() const {
  return locked<bool>(*core_, [](BoxCore& c) { return c.onBus; });
}

int Box::restartCount() const {
  return locked<int>(*core_, [](BoxCore& c) { return c.restarts; });
}

int Box::storeCount() const {
  return locked<int>(*core_, [](BoxCore& c) { return c.stores; });
}

int Box::presetApplyCount() const {
  return locked<int>(*core_, [](BoxCore& c) { return c.presetApplications; });
}

namespace {

// The key of an address with up to two argument bytes; missing ones are 0.
uint32_t keyOf(uint8_t group, uint8_t index, const std::vector<uint8_t>& arguments) {
  // Because missing bytes count as 0, {}, {0} and {0, 0} name the same value, and {3} the same as
  // {3, 0}. Bytes after the second are ignored.
  return detail::parameterKey(group, index, arguments.size() > 0 ? arguments[0] : 0,
                              arguments.size() > 1 ? arguments[1] : 0);
}

std::vector<uint8_t> valueIn(const detail::ParameterValues& values, uint8_t group, uint8_t index,
                             const std::vector<uint8_t>& arguments) {
  // Uses find rather than operator[], so that asking for an unknown address does not create an
  // entry. A value held as no bytes looks the same to the caller as none.
  const auto it = values.find(keyOf(group, index, arguments));
  return it == values.end() ? std::vector<uint8_t>{} : it->second;
}

}  // namespace

std::vector<uint8_t> Box::value(uint8_t group, uint8_t index, const std::vector<uint8_t>& arguments) const {
  return locked<std::vector<uint8_t>>(*core_,
                                      [&](BoxCore& c) { return valueIn(c.values, group, index, arguments); });
}

std::vector<uint8_t> Box::storedValue(uint8_t group, uint8_t index,
                                      const std::vector<uint8_t>& arguments) const {
  // Reads the stored copy, not the live values, so a later setValue does not show here.
  return locked<std::vector<uint8_t>>(
      *core_, [&](BoxCore& c) { return valueIn(c.storedValues, group, index, arguments); });
}

void Box::setValue(uint8_t group, uint8_t index, const std::vector<uint8_t>& arguments,
                   const std::vector<uint8_t>& bytes) {
  locked<void>(*core_, [&](BoxCore& c) {
    c.values[keyOf(group, index, arguments)] = bytes;
    // The room getters do not look into the value map; without this step they would go on
    // returning what was decoded before.
    c.publishRoomView();
  });
}

// Each of these values is read on its own with relaxed order, so during a change an audio block
// may briefly combine a new left map with the old right one.
uint16_t Box::leftInputMap() const { return core_->room.leftMap.load(std::memory_order_relaxed); }
uint16_t Box::rightInputMap() const { return core_->room.rightMap.load(std::memory_order_relaxed); }
bool Box::trimEnabled() const { return core_->room.trim.load(std::memory_order_relaxed); }

OutputTrimView Box::outputTrim(int output) const {
  // An output outside the table gets the neutral view: 0 dB, no delay, not inverted.
  if (output < 0 || output >= static_cast<int>(core_->room.outputCodes.size())) return {};
  // Gain and delay are packed into one word, gain in the low half and delay in the high half, so a
  // single load keeps the two together.
  const uint32_t codes = core_->room.outputCodes[static_cast<size_t>(output)].load(std::memory_order_relaxed);
  // Gain codes and delays read back as signed values (see the encodings).
  const int gainCode = static_cast<int16_t>(codes & 0xFFFF);
  // The cast restores the sign: 0xFFFF becomes -1, or -0.01 ms, while 0x012C is 300, or 3 ms.
  const int delayCode = static_cast<int16_t>(codes >> 16);
  OutputTrimView view;
  // A step is 0.05 dB, so a code 20 above kGainCodeZero is +1 dB and one 60 below is -3 dB. From
  // kGainCodeOff down the output is silent rather than merely quiet.
  view.gain_db = gainCode <= detail::kGainCodeOff
                     ? -std::numeric_limits<float>::infinity()
                     : static_cast<float>(gainCode - detail::kGainCodeZero) * 0.05f;
  view.delay_ms = delayCode * 0.01f;
  // One bit per output: output 3 is inverted when bit 0x0008 is set. This is a separate load, so
  // it may belong to another update than the codes.
  view.inverted = (core_->room.inverted.load(std::memory_order_relaxed) >> output) & 1u;
  return view;
}

HidCounters Box::hidCounters() const {
  return locked<HidCounters>(*core_, [](BoxCore& c) { return c.counters; });
}

void Box::setPicEraseDuration(uint64_t duration_us) {
  locked<void>(*core_, [&](BoxCore& c) { c.flash.pic.eraseDuration_us = duration_us; });
}

void Box::setPicReadBackDifference(std::optional<uint32_t> byteAddress) {
  locked<void>(*core_, [&](BoxCore& c) { c.flash.pic.readBackDifference = byteAddress; });
}

std::vector<uint8_t> Box::picProgram() const {
  return locked<std::vector<uint8_t>>(*core_, [](BoxCore& c) { return c.flash.pic.program; });
}

int Box::picSegmentEndCount() const {
  return locked<int>(*core_, [](BoxCore& c) { return c.flash.pic.segmentEnds; });
}

std::vector<uint8_t> Box::dspFlash() const {
  return locked<std::vector<uint8_t>>(*core_, [](BoxCore& c) {
    const auto& dsp = c.flash.dsp;
    // The copy ends at the write position, so it is empty right after an erase. writeDsp refuses
    // chunks past the end, which keeps this range inside the flash.
    return std::vector<uint8_t>(dsp.bytes.begin(),
                                dsp.bytes.begin() + static_cast<std::ptrdiff_t>(dsp.writePosition));
  });
}

std::vector<uint8_t> Box::hdmiImage(HdmiImage target) const {
  // The enum value is the index, so the order of HdmiImage must match the order of the kept
  // images: Microcontroller 0, Part2 1, Part3 2.
  return locked<std::vector<uint8_t>>(
      *core_, [target](BoxCore& c) { return c.flash.hdmi.taken[static_cast<size_t>(target)]; });
}

int Box::hdmiPartsWrittenCount() const {
  return locked<int>(*core_, [](BoxCore& c) { return c.flash.hdmi.partsWritten; });
}

std::vector<RequestRecord> Box::requestLog() const {
  return locked<std::vector<RequestRecord>>(*core_, [](BoxCore& c) { return c.requestLog; });
}

std::vector<WriteRecord> Box::writeLog() const {
  return locked<std::vector<WriteRecord>>(*core_, [](BoxCore& c) { return c.writeLog; });
}

std::vector<Violation> Box::violationLog() const {
  return locked<std::vector<Violation>>(*core_, [](BoxCore& c) { return c.violationLog; });
}

std::vector<ModeRecord> Box::modeLog() const {
  return locked<std::vector<ModeRecord>>(*core_, [](BoxCore& c) { return c.modeLog; });
}

void Box::clearLogs() {
  // Only the four logs are emptied; the counts of restarts, stores, preset applications and HID
  // calls go on.
  locked<void>(*core_, [](BoxCore& c) {
    c.requestLog.clear();
    c.writeLog.clear();
    c.violationLog.clear();
    c.modeLog.clear();
  });
}

void Box::setFrameCounterSource(std::function<std::vector<uint64_t>()> source) {
  // Replaced under the same lock the source is called under, so it cannot change in the middle of
  // a mode write.
  locked<void>(*core_, [&](BoxCore& c) { c.frameCounterSource = std::move(source); });
}

// The previous backend is copied, not pointed to, and before activate runs, so that the destructor
// still has it to put back.
BoxBackendScope::BoxBackendScope(Box& box) : previous_(*voq_hid_get_backend()) {
  detail::activate(box.core_);
}

BoxBackendScope::~BoxBackendScope() {
  detail::activate(nullptr);
  // Restoring comes last, so the saved backend is the one that stays, whatever the deactivation
  // leaves.
  voq_hid_set_backend(&previous_);
}

Box* installSimulatedBox(const std::string& model) {
  const std::optional<uint16_t> code = modelCodeFor(model);
  // Returns before touching anything, so an unreadable model leaves the present backend and box as
  // they were.
  if (!code) return nullptr;
  // There is one box per process: a second call gives the same box another persona and returns the
  // same pointer. It is built with the default model on the first call only, hence the setPersona
  // that follows.
  static Box box;
  box.setPersona(defaultPersona(*code));
  detail::activate(box.core_);
  return &box;
}

}  // namespace sim
