// Every test runs with the program's windows installed, as the program
// installs them at start-up, so that a controller built on its own opens
// the same dialogs.

#include "CalibrationProgramWindows.h"

namespace {

[[maybe_unused]] const bool installed = (installCalibrationProgramWindows(), true);

}  // namespace
