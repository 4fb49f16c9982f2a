/*
 * Turns one OSC message into the bytes of a datagram and back. encode() appends address, type tag
 * and argument to one buffer; decode() reads them in the same order with a position that each
 * reader moves on when it succeeds. A datagram counts as a message only if that position ends
 * exactly at its length.
 */
#include "sim/osc_codec.h"

#include <cstring>

namespace sim::osc {

namespace {

void appendPaddedString(std::vector<uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
  // Gives 1 to 4 NULs: a text of 3 bytes gets one, a text of 4 gets four and takes 8 bytes.
  const size_t nuls = 4 - text.size() % 4;  // at least the terminating NUL
  out.insert(out.end(), nuls, 0);
}

void appendBigEndian(std::vector<uint8_t>& out, uint32_t word) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(word >> shift));
}

// Reads a padded string at `pos`; moves `pos` past its padding.
std::optional<std::string> readPaddedString(const uint8_t* bytes, size_t count, size_t& pos) {
  const void* nul = std::memchr(bytes + pos, 0, count - pos);
  if (nul == nullptr) return std::nullopt;
  const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - (bytes + pos));
  // Mirrors the padding on the sending side: lengths 4 to 7 all take 8 bytes. The size is checked
  // before the loop reads the padding.
  const size_t padded = (length / 4 + 1) * 4;
  if (padded > count - pos) return std::nullopt;
  for (size_t i = length; i < padded; ++i)
    if (bytes[pos + i] != 0) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(bytes + pos), length);
  pos += padded;
  return text;
}

std::optional<uint32_t> readBigEndian(const uint8_t* bytes, size_t count, size_t& pos) {
  // Both are unsigned, so this relies on pos never being past count.
  if (count - pos < 4) return std::nullopt;
  const uint32_t word = (uint32_t{bytes[pos]} << 24) | (uint32_t{bytes[pos + 1]} << 16) |
                        (uint32_t{bytes[pos + 2]} << 8) | uint32_t{bytes[pos + 3]};
  pos += 4;
  return word;
}

}  // namespace

// Relies on the order of the alternatives in Value: int32_t, float, string. Changing one means
// changing the other.
char Message::typeTag() const { return "ifs"[value.index()]; }

std::vector<uint8_t> encode(const Message& message) {
  std::vector<uint8_t> out;
  appendPaddedString(out, message.address);
  appendPaddedString(out, std::string(",") + message.typeTag());
  if (const auto* i = std::get_if<int32_t>(&message.value)) {
    appendBigEndian(out, static_cast<uint32_t>(*i));
  } else if (const auto* f = std::get_if<float>(&message.value)) {
    uint32_t word;
    // Copies the bit pattern without converting the number: 1.0f goes out as 3F 80 00 00.
    std::memcpy(&word, f, sizeof word);
    appendBigEndian(out, word);
  } else {
    appendPaddedString(out, std::get<std::string>(message.value));
  }
  return out;
}

std::optional<Message> decode(const uint8_t* bytes, size_t count) {
  // Every part is padded to 4, so other lengths cannot be a message. A bundle starts with '#' and
  // fails on the '/'.
  if (bytes == nullptr || count == 0 || count % 4 != 0 || bytes[0] != '/') return std::nullopt;
  size_t pos = 0;
  auto address = readPaddedString(bytes, count, pos);
  if (!address || pos == count) return std::nullopt;
  const auto tags = readPaddedString(bytes, count, pos);
  // Exactly one tag after the comma, so ",ii" and a lone "," are refused.
  if (!tags || tags->size() != 2 || (*tags)[0] != ',') return std::nullopt;
  Message message{std::move(*address), int32_t{0}};
  switch ((*tags)[1]) {
    case 'i': {
      const auto word = readBigEndian(bytes, count, pos);
      if (!word) return std::nullopt;
      message.value = static_cast<int32_t>(*word);
      break;
    }
    case 'f': {
      const auto word = readBigEndian(bytes, count, pos);
      if (!word) return std::nullopt;
      float value;
      std::memcpy(&value, &*word, sizeof value);
      message.value = value;
      break;
    }
    case 's': {
      // The tag promises a string, but the datagram ends here; even an empty string would take 4
      // bytes.
      if (pos == count) return std::nullopt;
      auto text = readPaddedString(bytes, count, pos);
      if (!text) return std::nullopt;
      message.value = std::move(*text);
      break;
    }
    default:
      return std::nullopt;
  }
  if (pos != count) return std::nullopt;
  return message;
}

std::string describe(const Message& message) {
  std::string text = message.address + " ," + message.typeTag() + " ";
  if (const auto* i = std::get_if<int32_t>(&message.value)) return text + std::to_string(*i);
  // std::to_string prints six decimals, so two floats that differ by less can look equal in a
  // failure text.
  if (const auto* f = std::get_if<float>(&message.value)) return text + std::to_string(*f);
  return text + "\"" + std::get<std::string>(message.value) + "\"";
}

}  // namespace sim::osc
