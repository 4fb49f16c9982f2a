#include "osc_message.h"

#include <algorithm>
#include <cstring>

#include "base/utf8.h"

namespace {

// Reads the parts of an OSC datagram; each read fails at the end of the data.
class OscReader {
 public:
  OscReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool atEnd() const { return position_ == size_; }

  // A big-endian 32-bit word.
  bool word(uint32_t& value) {
    if (size_ - position_ < 4) return false;
    const uint8_t* p = data_ + position_;
    value = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
    position_ += 4;
    return true;
  }

  // A NUL-terminated string of well-formed UTF-8 (printable ASCII with
  // `asciiOnly`), padded with NULs to a multiple of 4 bytes.
  bool string(std::string& text, bool asciiOnly = false) {
    if (atEnd()) return false;
    const auto* start = data_ + position_;
    const auto* end = static_cast<const uint8_t*>(std::memchr(start, 0, size_ - position_));
    if (end == nullptr) return false;
    const size_t length = static_cast<size_t>(end - start);
    const auto* chars = reinterpret_cast<const char*>(start);
    if (asciiOnly ? !std::all_of(start, end, [](uint8_t c) { return c >= 0x20 && c < 0x7f; })
                  : !base_utf8_valid(chars, length))
      return false;
    if (!skipPadded(length + 1)) return false;
    text.assign(chars, length);
    return true;
  }

  // A byte count, the bytes and NUL padding to a multiple of 4.
  bool blob(std::vector<uint8_t>& bytes) {
    uint32_t length = 0;
    if (!word(length) || length > size_ - position_) return false;
    const auto* start = data_ + position_;
    if (!skipPadded(length)) return false;
    bytes.assign(start, start + length);
    return true;
  }

 private:
  // Skips `count` bytes and the padding after them, which must be NULs.
  bool skipPadded(size_t count) {
    const size_t padded = (count + 3) & ~size_t{3};
    if (padded > size_ - position_) return false;
    for (size_t i = count; i < padded; ++i)
      if (data_[position_ + i] != 0) return false;
    position_ += padded;
    return true;
  }

  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

bool readArgument(OscReader& in, char type, std::vector<OscArgument>& arguments) {
  uint32_t word = 0;
  switch (type) {
    case 'i':
      if (!in.word(word)) return false;
      arguments.emplace_back(static_cast<int32_t>(word));
      return true;
    case 'f': {
      if (!in.word(word)) return false;
      float value = 0.0f;
      std::memcpy(&value, &word, sizeof value);
      arguments.emplace_back(value);
      return true;
    }
    case 's': {
      std::string text;
      if (!in.string(text)) return false;
      arguments.emplace_back(std::move(text));
      return true;
    }
    case 'b': {
      std::vector<uint8_t> bytes;
      if (!in.blob(bytes)) return false;
      arguments.emplace_back(std::move(bytes));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

std::optional<OscMessageRecord> readOscDatagram(const uint8_t* data, size_t size) {
  OscReader in(data, size);
  OscMessageRecord message;
  std::string types;
  if (!in.string(message.address, true) || message.address.empty() || message.address[0] != '/' ||
      !in.string(types, true) || types.empty() || types[0] != ',')
    return std::nullopt;
  for (size_t i = 1; i < types.size(); ++i)
    if (!readArgument(in, types[i], message.arguments)) return std::nullopt;
  if (!in.atEnd()) return std::nullopt;
  return message;
}
