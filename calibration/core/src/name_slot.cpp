/*
 * Stores names in fixed-size project slots without splitting a UTF-8 character, and words the
 * warning for a name that was cut. Limits are in bytes, while the warning counts characters.
 */
#include "name_slot.h"

#include <cstring>

namespace {

bool continuesCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u; }

// The bytes of the text's first characters that fit `most` bytes.
size_t wholeCharacters(const char* text, size_t length, size_t most) {
  if (length <= most) return length;
  // text[kept] is the first byte left out. While it continues a character the cut moves back: "aé"
  // is 3 bytes, and with 2 allowed only "a" stays.
  size_t kept = most;
  while (kept > 0 && continuesCharacter(text[kept])) --kept;
  return kept;
}

size_t characterCount(const std::string& text) {
  size_t count = 0;
  for (char byte : text)
    if (!continuesCharacter(byte)) ++count;
  return count;
}

// Bytes of a cut name shown in its warning.
constexpr size_t kShownBytes = 64;

}  // namespace

bool storeNameInSlot(char (&slot)[PROJECT_NAME_SIZE], const char* text, size_t length) {
  length = strnlen(text, length);
  const size_t kept = wholeCharacters(text, length, PROJECT_NAME_SIZE - 1);
  // Clearing the whole slot puts a NUL after the kept bytes and leaves no rest of an older name.
  std::memset(slot, 0, sizeof slot);
  std::memcpy(slot, text, kept);
  return kept < length;
}

std::string nameCutWarning(const std::string& name, const std::string& where,
                           const char (&slot)[PROJECT_NAME_SIZE]) {
  const size_t shown = wholeCharacters(name.data(), name.size(), kShownBytes);
  const std::string kept(slot, strnlen(slot, PROJECT_NAME_SIZE));
  return "The name \"" + name.substr(0, shown) + (shown < name.size() ? "..." : "") + "\" (" + where +
         ") is cut to " + std::to_string(characterCount(kept)) + " characters: \"" + kept + "\".";
}
