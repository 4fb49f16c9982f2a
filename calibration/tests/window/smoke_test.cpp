#include <gtest/gtest.h>

#include "testsupport/names_on_disk.h"
#include "testsupport/program_smoke.h"

TEST(CalibrationProgram, StartsAgainstTheSimulatedBox) {
  testsupport::expectProgramShowsWindow(VOQ_PROGRAM_PATH, "calibration-main", "--simulate");
}

// Its home, temporary and working folder named with bytes that are not
// UTF-8, as an archive made elsewhere leaves a name.
TEST(CalibrationProgram, StartsInAFolderWhoseNameIsNotUtf8) {
  for (const testsupport::BadUtf8& row : testsupport::startRows()) {
    SCOPED_TRACE(row.label);
    testsupport::expectProgramShowsWindowStartedIn(VOQ_PROGRAM_PATH, "calibration-main-not-utf8",
                                                   testsupport::startFolderName(row), "--simulate");
  }
}

// Each file once crashed or held up every start, or is damaged: the program
// starts, reads it or sets it aside and says why.
TEST(CalibrationProgram, StartsWithEachPreferencesFileAndSetsAsideWhatDoesNotRead) {
  for (const testsupport::PreferencesFileCase& file : testsupport::startUpPreferencesFiles()) {
    SCOPED_TRACE(file.label);
    testsupport::expectProgramStartsWithPreferencesFile(VOQ_PROGRAM_PATH, "calibration-main-preferences",
                                                        "VOQ Calibration.settings", file, "--simulate");
  }
}

TEST(CalibrationProgram, LeavesAPreferencesFileTheUserMayNotRead) {
  testsupport::expectProgramLeavesAPreferencesFileItMayNotRead(
      VOQ_PROGRAM_PATH, "calibration-main-unreadable-preferences", "VOQ Calibration.settings", "--simulate");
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
