#pragma once
// The progress line of a flash writer on standard output: a label and
// "[nnn %]", rewritten in place whenever the percentage changes.

#include <cstdint>

class FlashProgress {
 public:
  // Prints the label with 0 %.
  explicit FlashProgress(const char* label);
  // Shows min(percent, 100) when it differs from the value shown.
  void show(uint64_t percent);
  // Ends the line.
  void finish();

 private:
  uint64_t shown_ = 0;
};
