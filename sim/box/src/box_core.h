#pragma once
// Inside the simulated box: its state, the bus it sits on, the address map
// its request handlers live in, and the HID entry points the backend calls.
//
// Address groups live in files of their own (system_addresses.cpp, ...);
// each registers its handlers in address_groups.cpp. A handler runs under
// the box's lock with the request's clock time, reads the request from an
// Exchange and fills in the answer.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "flash_memory.h"
#include "sim/box.h"

namespace sim::detail {

constexpr size_t kReportSize = 65;
constexpr size_t kReplySize = 64;

// One request as the box received it, and its answer.
struct Exchange {
  uint64_t now_us = 0;
  std::array<uint8_t, kReportSize> report{};

  uint8_t command() const { return report[1]; }
  uint8_t group() const { return report[1] & 0x3F; }
  uint8_t index() const { return report[2]; }
  uint8_t payload(size_t i) const { return report[3 + i]; }

  // Application: the data after the echo of command and index (argument
  // echo first, then the value). Bootloader: the whole reply.
  std::vector<uint8_t> data;
  bool refuse = false;  // application: answer with bit 7 set and no data
  bool silent = false;  // no reply at all
  uint64_t replyDelay_us = 0;
};

class BoxCore;
using Handler = void (*)(BoxCore& box, Exchange& exchange);

// Settings as the encoded bytes the box sends, by parameterKey.
using ParameterValues = std::map<uint32_t, std::vector<uint8_t>>;
uint32_t parameterKey(uint8_t group, uint8_t index, uint8_t first = 0, uint8_t second = 0);
// Fills the values of an address group from the persona's settings.
using ValueLoader = void (*)(const Persona& persona, ParameterValues& values);

struct AddressEntry {
  Handler read = nullptr;
  Handler write = nullptr;
  // Firmware number (major * 100 + minor) from which the address is known.
  int sinceFirmware = 0;
};

class AddressMap {
 public:
  void add(uint8_t group, uint8_t index, const AddressEntry& entry) { entries_[key(group, index)] = entry; }
  const AddressEntry* find(uint8_t group, uint8_t index) const {
    auto it = entries_.find(key(group, index));
    return it == entries_.end() ? nullptr : &it->second;
  }
  void addValues(ValueLoader loader) { loaders_.push_back(loader); }
  ParameterValues initialValues(const Persona& persona) const {
    ParameterValues values;
    for (ValueLoader load : loaders_) load(persona, values);
    return values;
  }

 private:
  static int key(uint8_t group, uint8_t index) { return group << 8 | index; }
  std::map<int, AddressEntry> entries_;
  std::vector<ValueLoader> loaders_;
};

class BootloaderCommands {
 public:
  void add(uint8_t command, Handler handler) { handlers_[command] = handler; }
  Handler find(uint8_t command) const {
    auto it = handlers_.find(command);
    return it == handlers_.end() ? nullptr : it->second;
  }

 private:
  std::map<uint8_t, Handler> handlers_;
};

// Address groups, one file each.
void registerSystemAddresses(AddressMap& map);
void registerSetupAddresses(AddressMap& map);
void registerControlAddresses(AddressMap& map);
void registerPresetAddresses(AddressMap& map);
void registerInputAddresses(AddressMap& map);
void registerOutputAddresses(AddressMap& map);
void registerCrossoverAddresses(AddressMap& map);
void registerEqualiserAddresses(AddressMap& map);
void registerSpeakerFormatAddresses(AddressMap& map);
void registerBootloaderIdentification(BootloaderCommands& commands);
void registerBootloaderFlash(BootloaderCommands& commands);
void registerHdmiWriterAddresses(AddressMap& map);
// Calls every registration above.
void registerAddressGroups(AddressMap& map, BootloaderCommands& commands);

// Faults with their counts of matching requests.
class FaultSet {
 public:
  void add(const Fault& fault) { entries_.push_back({fault, 0}); }
  void clear() { entries_.clear(); }
  // The faults that apply to this request; counts it for every fault whose
  // pattern it matches.
  std::vector<Fault> match(Personality personality, const std::array<uint8_t, kReportSize>& report);

 private:
  struct Entry {
    Fault fault;
    uint64_t seen;
  };
  std::vector<Entry> entries_;
};

struct PendingReport {
  std::vector<uint8_t> bytes;
  uint64_t at_us;
  uint64_t repeat;  // Fault::kEndless for ever
};

// One open HID handle; the box may leave the bus under it.
struct Handle {
  std::shared_ptr<BoxCore> box;
  uint64_t generation;
  std::deque<PendingReport> queue;  // in arrival order
};

class BoxCore : public std::enable_shared_from_this<BoxCore> {
 public:
  explicit BoxCore(const Persona& persona);

  // ---- HID entry points (take the lock themselves)
  void hidInit();
  void hidExit();
  bool listed(unsigned short vendorId, unsigned short productId);
  Handle* open(unsigned short vendorId, unsigned short productId);
  int write(Handle& handle, const unsigned char* data, size_t length);
  int read(Handle& handle, unsigned char* data, size_t length, int timeout_ms);

  // ---- Everything below is guarded by `mutex`.
  mutable std::mutex mutex;

  Persona persona;
  FaultSet faults;
  std::vector<PowerStep> powerOnSequence;
  uint64_t powerSwitchDuration_us = 1000000;
  uint64_t storeDuration_us = 2000000;
  int restarts = 0;
  int stores = 0;
  int presetApplications = 0;
  ParameterValues values;        // the settings now
  ParameterValues storedValues;  // as the last permanent store kept them
  HidCounters counters;

  std::vector<RequestRecord> requestLog;
  std::vector<WriteRecord> writeLog;
  std::vector<Violation> violationLog;
  std::vector<ModeRecord> modeLog;
  std::function<std::vector<uint64_t>()> frameCounterSource;

  // Mode in bits 0..7, flag in bits 8..15; written under the lock, read
  // without it.
  std::atomic<uint32_t> measurementMode{0};

  // The settings the room model applies, read without the lock at every
  // audio block; refreshed from `values` whenever they change.
  struct RoomView {
    std::atomic<uint16_t> leftMap{1};
    std::atomic<uint16_t> rightMap{2};
    std::atomic<bool> trim{false};
    std::array<std::atomic<uint32_t>, 16> outputCodes{};  // gain code | delay code << 16
    std::atomic<uint16_t> inverted{0};
  } room;
  void publishRoomView();

  FlashMemory flash;

  void violation(uint64_t now_us, std::string text);
  void setMeasurementMode(uint64_t now_us, int mode, int flag);
  void resetPower();
  // The settings of the persona, as at power-up.
  void resetSettings() {
    values = addresses_.initialValues(persona);
    publishRoomView();
  }
  uint8_t powerAt(uint64_t now_us);
  void startPowerOn(uint64_t now_us);
  void powerOff();

  // ---- The bus
  Personality personality = Personality::Application;
  bool onBus = true;
  bool accessDenied = false;
  SwitchOutcome switchOutcome = SwitchOutcome::Switches;
  uint64_t reenumerationDelay_us = 1000000;

  void setPresence(Presence presence);
  // Leaves the bus after answering and comes back as switchOutcome says.
  void switchTo(uint64_t now_us, Personality target);

 private:
  void refreshBus(uint64_t now_us);
  bool enumerates(unsigned short vendorId, unsigned short productId) const;
  void leaveBus();
  bool alive(const Handle& handle) const { return onBus && handle.generation == generation_; }
  std::optional<std::vector<uint8_t>> answer(Exchange& exchange);
  std::optional<int> deliver(Handle& handle, uint64_t now_us, unsigned char* data, size_t length);

  AddressMap addresses_;
  BootloaderCommands bootloader_;
  uint8_t power_ = 0;
  std::vector<std::pair<uint64_t, uint8_t>> powerSteps_;  // (time, state) still to come
  uint64_t generation_ = 1;
  std::optional<uint64_t> returnAt_us_;
  Personality returnAs_ = Personality::Application;
};

// When the application starts: takes the versions of the images flashed
// since into the persona. False when the microcontroller holds no valid
// firmware, so the bootloader stays.
bool takeFlashedFirmware(BoxCore& box, uint64_t now_us);

// Puts the box behind the device library's HID backend; null takes it away
// (the backend then finds no device).
void activate(std::shared_ptr<BoxCore> box);

}  // namespace sim::detail
