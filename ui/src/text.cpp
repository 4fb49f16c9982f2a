/*
 * Makes a JUCE string from raw bytes, cut at the first zero byte and repaired in a copy.
 */
#include "ui/text.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "base/utf8.h"

namespace ui {

juce::String textFromBytes(std::string_view bytes) {
  const void* zero = std::memchr(bytes.data(), 0, bytes.size());
  size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes.data()) : bytes.size();
  // The size is passed on as an int, which a longer text would overflow.
  length = std::min<size_t>(length, std::numeric_limits<int>::max());
  std::string text(bytes.data(), length);
  base_utf8_repair(text.data(), text.size());
  return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

}  // namespace ui
