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
