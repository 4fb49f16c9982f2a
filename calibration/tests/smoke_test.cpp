/*
 * Checks that the program found at VOQ_PROGRAM_PATH brings up its window.
 */
#include "testsupport/program_smoke.h"

#include <gtest/gtest.h>

TEST(CalibrationProgram, OpensItsMainWindow) {
  testsupport::expectProgramShowsWindow(VOQ_PROGRAM_PATH, "calibration-main");
}
