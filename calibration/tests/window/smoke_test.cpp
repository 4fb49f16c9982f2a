#include <gtest/gtest.h>

#include "testsupport/program_smoke.h"

TEST(CalibrationProgram, StartsAgainstTheSimulatedBox) {
  testsupport::expectProgramShowsWindow(VOQ_PROGRAM_PATH, "calibration-main", "--simulate");
}

TEST(CalibrationProgram, EndsWhenItsWindowIsDestroyedAndStartsAgain) {
  testsupport::expectProgramEndsWhenItsWindowIsDestroyed(VOQ_PROGRAM_PATH, "VOQ Calibration",
                                                         "calibration-started-again", "--simulate");
}

TEST(CalibrationProgram, RefusesAnUnknownOption) {
  testsupport::expectProgramRefuses(VOQ_PROGRAM_PATH, "--simulate=VOQ99", "Unknown model \"VOQ99\"");
}

// Under a window manager, the first click after the start, on "File" at the
// left end of the menu bar, opens its menu.
TEST(CalibrationProgram, TheFirstClickOnFileOpensItsMenu) {
  testsupport::expectMenuOpensAtFirstClick(VOQ_PROGRAM_PATH, "VOQ Calibration", "--simulate", 23, 11);
}
