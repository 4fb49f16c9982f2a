// The OSC datagram reader on any bytes: a message it reads has an address of
// printable ASCII beginning with '/' and strings of well-formed UTF-8, and
// written again in OSC 1.0 form it gives back the very datagram, since the
// reader takes only exactly one message with NUL padding ("read").

#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "fuzz_support.h"
#include "osc_message.h"

namespace {

// Appends the bytes and their terminators, then zeros up to a multiple of four. The padding is
// measured on the whole of `out`, which works because each item before it also ended on such a
// multiple. Four characters with one terminator take 8 bytes; a blob of four with none takes 4.
void putPadded(std::vector<uint8_t>& out, const void* bytes, size_t count, size_t terminators) {
  const auto* first = static_cast<const uint8_t*>(bytes);
  out.insert(out.end(), first, first + count);
  out.insert(out.end(), terminators, 0);
  while (out.size() % 4 != 0) out.push_back(0);
}

// The highest byte goes first whatever the host's byte order: 1 becomes 0, 0, 0, 1.
void putWord(std::vector<uint8_t>& out, uint32_t word) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(word >> shift));
}

std::vector<uint8_t> encode(const OscMessageRecord& message) {
  std::vector<uint8_t> out;
  putPadded(out, message.address.data(), message.address.size(), 1);
  std::string tags = ",";
  // The variant's index picks the letter, so "ifsb" has to follow the order of OscArgument's
  // alternatives.
  for (const OscArgument& argument : message.arguments) tags += "ifsb"[argument.index()];
  putPadded(out, tags.data(), tags.size(), 1);
  for (const OscArgument& argument : message.arguments) {
    if (const auto* number = std::get_if<int32_t>(&argument)) {
      putWord(out, static_cast<uint32_t>(*number));
    } else if (const auto* real = std::get_if<float>(&argument)) {
      uint32_t word = 0;
      // Copying the bits keeps a NaN's payload and the sign of zero, which the byte comparison
      // needs.
      std::memcpy(&word, real, sizeof word);
      putWord(out, word);
    } else if (const auto* text = std::get_if<std::string>(&argument)) {
      putPadded(out, text->data(), text->size(), 1);
    } else {
      const auto& blob = std::get<std::vector<uint8_t>>(argument);
      // The size word leaves out the padding: a blob of 5 bytes writes 5, then fills 8.
      putWord(out, static_cast<uint32_t>(blob.size()));
      putPadded(out, blob.data(), blob.size(), 0);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<OscMessageRecord> message = readOscDatagram(data, size);
  if (!message) return fuzz::refused();
  fuzz::check(!message->address.empty() && message->address[0] == '/', "the address begins with '/'");
  for (const char c : message->address) fuzz::check(c >= 0x20 && c < 0x7f, "the address is printable ASCII");
  for (const OscArgument& argument : message->arguments)
    if (const auto* text = std::get_if<std::string>(&argument)) {
      // The round trip alone would miss this, since "a" with and without a NUL inside its length
      // both encode to four bytes.
      fuzz::check(text->find('\0') == std::string::npos, "a string ends at its NUL");
      fuzz::checkUtf8(*text, "a string is UTF-8");
    }
  const std::vector<uint8_t> again = encode(*message);
  fuzz::check(again.size() == size && std::memcmp(again.data(), data, size) == 0,
              "the message written again is the datagram");
  return fuzz::taken("read");
}
