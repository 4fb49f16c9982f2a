/*
 * Serves reads and writes of stored settings from one map of byte strings, driven by the
 * ParameterSpec of each address. Both directions first take and verify the argument bytes, then
 * combine them with group and index into the map key. The `put` functions fill the same map with
 * initial values, so they must build their keys the same way. A write replaces the stored bytes
 * only after its check has passed.
 */
#include "parameters.h"

namespace sim::detail {
namespace {

std::string addressText(const Exchange& ex) {
  return "(" + std::to_string(ex.group()) + "," + std::to_string(ex.index()) + ")";
}

// The bound comes first because shifting a 32-bit value by 32 or more is undefined.
bool argumentKnown(uint32_t legal, uint8_t argument) { return argument < 32 && (legal >> argument & 1u); }

// The arguments of the request, or nothing after logging a violation and
// refusing it.
bool takeArguments(BoxCore& box, Exchange& ex, const ParameterSpec& spec, uint8_t (&arguments)[2]) {
  const uint32_t legal[2] = {spec.firstArguments, spec.secondArguments};
  // Arguments beyond the count keep the caller's zeros, which is what the keys built by `put` and
  // `putAt` expect.
  for (unsigned i = 0; i < spec.argumentCount; ++i) {
    arguments[i] = ex.payload(i);
    if (!argumentKnown(legal[i], arguments[i])) {
      box.violation(ex.now_us, addressText(ex) + " with unknown argument " + std::to_string(arguments[i]));
      ex.refuse = true;
      return false;
    }
  }
  return true;
}

}  // namespace

// One byte for each field, so keys cannot collide: group 3, index 2, argument 5 gives 0x03020500.
uint32_t parameterKey(uint8_t group, uint8_t index, uint8_t first, uint8_t second) {
  return static_cast<uint32_t>(group) << 24 | static_cast<uint32_t>(index) << 16 | first << 8 | second;
}

void readParameter(BoxCore& box, Exchange& ex, const ParameterSpec& spec) {
  uint8_t arguments[2] = {};
  if (!takeArguments(box, ex, spec, arguments)) return;
  const auto value = box.values.find(parameterKey(ex.group(), ex.index(), arguments[0], arguments[1]));
  ex.data.assign(arguments, arguments + spec.argumentCount);
  // A key without a value is no error: the reply carries `size` zero bytes after the arguments.
  if (value != box.values.end())
    ex.data.insert(ex.data.end(), value->second.begin(), value->second.end());
  else
    ex.data.resize(spec.argumentCount + spec.size, 0);
}

void writeParameter(BoxCore& box, Exchange& ex, const ParameterSpec& spec) {
  uint8_t arguments[2] = {};
  if (!takeArguments(box, ex, spec, arguments)) return;
  // Set before the check, so a value out of range is answered just as late as a good one.
  ex.replyDelay_us = spec.writeReplyDelay_us;
  const uint8_t* payload = ex.report.data() + 3;
  if (spec.check) {
    const std::string problem = spec.check(box, payload);
    if (!problem.empty()) {
      // Unlike an unknown argument, a bad value is logged without refusing the request, and the
      // old value stays.
      box.violation(ex.now_us, addressText(ex) + " written with " + problem);
      return;
    }
  }
  const uint8_t* value = payload + spec.argumentCount;
  box.values[parameterKey(ex.group(), ex.index(), arguments[0], arguments[1])].assign(value,
                                                                                      value + spec.size);
  box.publishRoomView();
}

std::string outOfRange(const char* what, long value) {
  return std::string(what) + " " + std::to_string(value) + " out of range";
}

std::string nameCheck(const uint8_t* bytes, size_t size) {
  // Lowercase letters are not in the alphabet. The search length leaves out the literal's closing
  // zero.
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !&*+-./:?|";
  bool ended = false;
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] == 0) {
      ended = true;
    } else if (ended || !std::memchr(kAlphabet, bytes[i], sizeof kAlphabet - 1)) {
      // Reached by a foreign character or by anything after the first zero: in A, B, 0, C the C at
      // 3 fails. A name may fill all bytes without a zero.
      return "name byte " + std::to_string(bytes[i]) + " at " + std::to_string(i);
    }
  }
  return {};
}

void put(ParameterValues& values, uint8_t group, uint8_t index, std::vector<uint8_t> bytes) {
  values[parameterKey(group, index, 0, 0)] = std::move(bytes);
}

void putAt(ParameterValues& values, uint8_t group, uint8_t index, uint8_t argument,
           std::vector<uint8_t> bytes) {
  values[parameterKey(group, index, argument, 0)] = std::move(bytes);
}

void putAt(ParameterValues& values, uint8_t group, uint8_t index, uint8_t first, uint8_t second,
           std::vector<uint8_t> bytes) {
  values[parameterKey(group, index, first, second)] = std::move(bytes);
}

}  // namespace sim::detail
