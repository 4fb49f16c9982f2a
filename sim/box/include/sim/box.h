#pragma once
// The simulated box: an in-process model of the VOQ processor behind the
// device library's HID backend (voq_hid_backend.h). It answers the USB HID
// protocol in its application and bootloader personalities, leaves the bus
// and re-enumerates when it switches, and keeps logs for tests. Every delay
// it has runs on the project clock, so under sim::VirtualClockScope no test
// waits for real time.
//
// Requests come from one thread at a time (the message thread or one task);
// the measurement mode is also read by the sound-card engine, lock-free.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/box_persona.h"
#include "voq_hid_backend.h"

namespace sim {

namespace detail {
class BoxCore;
}

// The box's USB personalities, numbered as the library's modes.
enum class Personality { Bootloader = 1, Application = 2 };

enum class Presence { Absent, Application, Bootloader };

// What becomes of the box after it was told to switch personality.
enum class SwitchOutcome {
  Switches,          // re-enumerates under the other product ID
  NeverReturns,      // stays off the bus
  ReturnsUnchanged,  // comes back under the product ID it left
};

enum class FaultKind {
  NoReply,       // the report is lost: no effect, no reply
  StaleReplies,  // `repeat` unrelated reports come before the reply
  Refusal,       // refused (bit 7 set), without effect
  ShortReply,    // the reply is cut to `length` bytes
  ReplaceData,   // the reply's data (from byte 2, or the whole bootloader reply) become `data`
  DelayedReply,  // the reply comes `delay_us` later
  FailedWrite,   // hid_write fails; nothing reaches the box
  ShortWrite,    // hid_write reports `length` bytes; nothing reaches the box
};

// A fault for the requests that match its pattern: from the `from`-th
// matching request (1 = the first) on, for `times` of them.
struct Fault {
  static constexpr uint64_t kEndless = UINT64_MAX;

  FaultKind kind = FaultKind::NoReply;
  std::optional<Personality> personality;
  std::optional<uint8_t> command;  // application: the group; bootloader: the command
  std::optional<uint8_t> index;    // application only
  std::optional<bool> write;       // application only
  uint64_t from = 1;
  uint64_t times = kEndless;
  int length = 1;
  uint64_t repeat = 1;
  uint64_t delay_us = 0;
  std::vector<uint8_t> data;

  // A fault on every request to an application address.
  static Fault onAddress(FaultKind kind, uint8_t group, uint8_t index);
  // A fault on every bootloader request with this command.
  static Fault onBootCommand(FaultKind kind, uint8_t command);
};

struct RequestRecord {
  uint64_t time_us;
  Personality personality;
  std::array<uint8_t, 65> report;
  bool delivered;              // false for a failed or short write
  std::vector<uint8_t> reply;  // empty when the box gave none
};

struct WriteRecord {
  uint8_t group;
  uint8_t index;
  std::array<uint8_t, 62> payload;
};

struct Violation {
  uint64_t time_us;
  std::string text;
};

struct ModeRecord {
  uint64_t time_us;
  int mode;
  int flag;
  std::vector<uint64_t> frames;  // the sound-card engines' frame counters then
};

struct MeasurementMode {
  int mode;
  int flag;
};

// A scripted step of the power byte after a power-on write.
struct PowerStep {
  uint64_t after_us;
  uint8_t state;
};

// The HDMI board's images the box keeps.
enum class HdmiImage { Microcontroller, Part2, Part3 };

struct HidCounters {
  int inits = 0;
  int exits = 0;
  int openAttempts = 0;
  int opens = 0;
  int writes = 0;
  int reads = 0;
};

// One output's settings as the box applies them.
struct OutputTrimView {
  float gain_db = 0.0f;  // -infinity: the output is off (-20.1 dB)
  float delay_ms = 0.0f;
  bool inverted = false;
};

class Box {
 public:
  explicit Box(const Persona& persona = defaultPersona(4161));
  ~Box();
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;

  // ---- Configuration
  Persona persona() const;
  // Replaces the persona; the power state follows its poweredOn and the
  // settings become the persona's.
  void setPersona(const Persona& persona);
  // Plugs the box in (in a personality) or pulls it at once.
  void setPresence(Presence presence);
  // The bus still lists the box, but every open fails, as for a hidraw node
  // the user has no access to (default: opens succeed).
  void setAccessDenied(bool denied);
  void setSwitchOutcome(SwitchOutcome outcome);
  // Time off the bus when switching personality (default 1 s).
  void setReenumerationDelay(uint64_t delay_us);
  // What a power-on write leads to (default: on at once).
  void setPowerOnSequence(std::vector<PowerStep> steps);
  // Time the box takes to answer a power write (default 1 s) and the
  // permanent store (default 2 s).
  void setPowerSwitchDuration(uint64_t duration_us);
  void setStoreDuration(uint64_t duration_us);

  // ---- Faults
  void injectFault(const Fault& fault);
  void clearFaults();

  // ---- State
  // Lock-free; the sound-card engine reads it at every block.
  MeasurementMode measurementMode() const;
  uint8_t powerState() const;
  Personality personality() const;
  bool onBus() const;
  int restartCount() const;
  int storeCount() const;
  // Apply-preset commands received.
  int presetApplyCount() const;

  // ---- What the room model applies, lock-free at every audio block: the
  // outputs the left and right inputs drive in normal operation (fl_map,
  // fr_map), preset 0's trim switch and each output's gain, delay and
  // polarity, decoded from the settings.
  uint16_t leftInputMap() const;
  uint16_t rightInputMap() const;
  bool trimEnabled() const;
  OutputTrimView outputTrim(int output) const;

  // ---- Settings, as the encoded bytes the box sends: the value of an
  // address for its argument bytes (none, a preset, input, output, room,
  // channel or sub-index, or output and cell); empty when it holds none.
  std::vector<uint8_t> value(uint8_t group, uint8_t index, const std::vector<uint8_t>& arguments = {}) const;
  // Plants a value, also one outside the box's ranges.
  void setValue(uint8_t group, uint8_t index, const std::vector<uint8_t>& arguments,
                const std::vector<uint8_t>& bytes);
  // As the last permanent store kept it; empty before any.
  std::vector<uint8_t> storedValue(uint8_t group, uint8_t index,
                                   const std::vector<uint8_t>& arguments = {}) const;
  HidCounters hidCounters() const;

  // ---- Flash memories
  // How long the microcontroller erase keeps the bootloader from answering
  // (default 3.5 s).
  void setPicEraseDuration(uint64_t duration_us);
  // Reads of the microcontroller flash return the byte at this address
  // inverted, as a read-back difference; nothing clears it.
  void setPicReadBackDifference(std::optional<uint32_t> byteAddress);
  // The microcontroller's program region, byte addresses 0x6000..0x557F3.
  std::vector<uint8_t> picProgram() const;
  // End-of-segment requests the bootloader received.
  int picSegmentEndCount() const;
  // The DSP flash as written since its last erase: header, bit-reversed
  // image and padding.
  std::vector<uint8_t> dspFlash() const;
  // The image an HDMI writer last took for this target (empty before).
  std::vector<uint8_t> hdmiImage(HdmiImage target) const;
  // (0,17) requests: the HDMI parts are written.
  int hdmiPartsWrittenCount() const;

  // ---- Logs
  std::vector<RequestRecord> requestLog() const;
  std::vector<WriteRecord> writeLog() const;
  std::vector<Violation> violationLog() const;
  std::vector<ModeRecord> modeLog() const;
  void clearLogs();
  // Called at every measurement-mode write, under the box's lock: it must not
  // call the box.
  void setFrameCounterSource(std::function<std::vector<uint64_t>()> source);

 private:
  friend class BoxBackendScope;
  friend Box* installSimulatedBox(const std::string&);
  std::shared_ptr<detail::BoxCore> core_;
};

// Installs the box behind the device library's HID backend for the scope;
// the previous backend comes back at its end. Devices opened through it must
// be closed before.
class BoxBackendScope {
 public:
  explicit BoxBackendScope(Box& box);
  ~BoxBackendScope();
  BoxBackendScope(const BoxBackendScope&) = delete;
  BoxBackendScope& operator=(const BoxBackendScope&) = delete;

 private:
  voq_hid_backend previous_;
};

// For the programs' --simulate: installs a box of this model (a name or a
// code, see modelCodeFor) with its default persona for the rest of the
// process, and returns it. Null for a model it cannot read.
Box* installSimulatedBox(const std::string& model);

}  // namespace sim
