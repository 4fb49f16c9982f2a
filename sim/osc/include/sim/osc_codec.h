#pragma once
// OSC 1.0 messages as the in-car page speaks them: one message per datagram,
// no bundles, exactly one argument of type int32 (i), float32 (f) or string
// (s). Written here rather than taken from the framework, so that tests do
// not check the framework's OSC code against itself.
//
// Wire form: the address, NUL-terminated and padded with NULs to a multiple of
// 4 bytes; the type tag ",i", ",f" or ",s" likewise padded; the argument as a
// big-endian int32 or float32, or a NUL-terminated string padded to 4.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace sim::osc {

using Value = std::variant<int32_t, float, std::string>;

struct Message {
  std::string address;
  Value value;

  char typeTag() const;  // 'i', 'f' or 's'
  bool operator==(const Message& other) const { return address == other.address && value == other.value; }
  bool operator!=(const Message& other) const { return !(*this == other); }
};

std::vector<uint8_t> encode(const Message& message);

// The message of one datagram; none for anything else (a bundle, a wrong or
// missing type tag, another number of arguments, missing NULs or padding,
// bytes left over).
std::optional<Message> decode(const uint8_t* bytes, size_t count);

// "/address ,i 3" — for test failure texts.
std::string describe(const Message& message);
// The same, for GoogleTest's printing of values.
inline void PrintTo(const Message& message, std::ostream* os) { *os << describe(message); }

}  // namespace sim::osc
