// VOQDelegate: firmware update and loudspeaker setup. This program flashes
// no firmware and has no loudspeaker-setup dialogs: updates fail at once and
// leave the box as it is, and the loudspeaker setup keeps the current format.

#include "VOQDelegate.h"

#include <cstdio>

int VOQDelegate::updateVOQ(int) {
  std::fprintf(stderr, "Error: this VOQ Configuration does not update firmware.\n");
  return VOQ_FAILED;
}

int VOQDelegate::restoreVOQ(bool) { return VOQ_FAILED; }

void VOQDelegate::updateFirmware() { updateVOQ(0); }

void VOQDelegate::chooseLoudspeakerSetup() {}
