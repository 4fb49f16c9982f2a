#pragma once
// An OSC 1.0 message read from one datagram into a plain record: the
// address, then one argument per type tag, of the types i (int32), f
// (float32), s (string) and b (blob). The address and the type tags are
// printable ASCII; strings are well-formed UTF-8 (base/utf8.h).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// One argument, its alternative in the order of the type tags i, f, s, b.
using OscArgument = std::variant<int32_t, float, std::string, std::vector<uint8_t>>;

struct OscMessageRecord {
  std::string address;  // begins with '/'
  std::vector<OscArgument> arguments;
};

// The message a datagram holds; nothing for a bundle or a datagram that is
// not exactly one well-formed message: every part NUL-padded to a multiple
// of 4 bytes, the address beginning with '/', the type tags with ',', no
// other type tag, no bytes left over.
std::optional<OscMessageRecord> readOscDatagram(const uint8_t* data, size_t size);
