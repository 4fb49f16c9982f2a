// VOQ Calibration's preferences file (compressed binary) on any bytes, read
// as the program reads it at its start (CALPreferences): read whole, or set
// aside with nothing of it read (support/preferences_input.h).

#include "CALPreferences.h"
#include "preferences_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::readPreferences<CALPreferences>("VOQ Calibration", data, size);
}
