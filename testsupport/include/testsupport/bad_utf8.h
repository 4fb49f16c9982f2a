#pragma once
// Byte sequences that are not well-formed UTF-8, for the tests of every way
// text enters the programs. Each row is a short text with the sequence in it
// and what a repair makes of it (each bad byte a '?').

#include <string>
#include <vector>

namespace testsupport {

struct BadUtf8 {
  const char* label;
  std::string bytes;
  std::string repaired;
};

// A lone continuation byte, overlong forms (C0 80, C1 A9, E0 80 80), a
// surrogate (ED A0 80), a code point above U+10FFFF (F4 90 80 80), a five-byte
// form (F8 88 80 80 80), a sequence cut at the end of the text (E2 82, the
// start of a euro sign) and Latin-1 "M\xFCller".
inline const std::vector<BadUtf8>& badUtf8Table() {
  static const std::vector<BadUtf8> table = {
      {"lone80", "f\x80[", "f?["},
      {"C080", "A\xC0\x80Z", "A??Z"},
      {"C1A9", "A\xC1\xA9Z", "A??Z"},
      {"E08080", "A\xE0\x80\x80Z", "A???Z"},
      {"surrogateEDA080", "A\xED\xA0\x80Z", "A???Z"},
      {"aboveF4908080", "A\xF4\x90\x80\x80Z", "A????Z"},
      {"fiveBytesF888808080", "A\xF8\x88\x80\x80\x80Z", "A?????Z"},
      {"cutAtTheEnd", "Kino \xE2\x82", "Kino ??"},
      {"latin1", "M\xFCller", "M?ller"},
  };
  return table;
}

}  // namespace testsupport
