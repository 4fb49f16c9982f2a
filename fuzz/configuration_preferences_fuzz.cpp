// VOQ Configuration's preferences file (XML) on any bytes, read as the
// program reads it at its start (VOQPreferences): read whole, or set aside
// with nothing of it read (support/preferences_input.h).

#include "VOQPreferences.h"
#include "preferences_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::readPreferences<VOQPreferences>("VOQ Configuration", data, size);
}
