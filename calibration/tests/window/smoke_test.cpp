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

// Its compressed binary cut short, as a full disk leaves it.
TEST(CalibrationProgram, SetsAsideADamagedPreferencesFile) {
  testsupport::expectProgramSetsAsideDamagedPreferences(
      VOQ_PROGRAM_PATH, "calibration-main-damaged-preferences", "VOQ Calibration.settings",
      std::string("CPRP\x78\xda\xcb\x49\x2c", 9), "--simulate");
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
