#include "flash_progress.h"

#include <algorithm>
#include <cstdio>

FlashProgress::FlashProgress(const char* label) {
  std::printf("%s[%3d %%]", label, 0);
  std::fflush(stdout);
}

void FlashProgress::show(uint64_t percent) {
  // A last chunk shorter than the others would otherwise count past 100.
  percent = std::min<uint64_t>(percent, 100);
  if (percent == shown_) return;
  shown_ = percent;
  std::printf("\b\b\b\b\b\b\b[%3d %%]", static_cast<int>(percent));
  std::fflush(stdout);
}

void FlashProgress::finish() {
  std::putchar('\n');
  std::fflush(stdout);
}
