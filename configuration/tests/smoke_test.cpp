#include <gtest/gtest.h>

#include "testsupport/names_on_disk.h"
#include "testsupport/program_smoke.h"

TEST(ConfigurationProgram, StartsAgainstTheSimulatedBox) {
  testsupport::expectProgramShowsWindow(VOQ_PROGRAM_PATH, "configuration-main", "--simulate=VOQ08A");
}

// Its home, temporary and working folder named with bytes that are not
// UTF-8, as an archive made elsewhere leaves a name.
TEST(ConfigurationProgram, StartsInAFolderWhoseNameIsNotUtf8) {
  for (const testsupport::BadUtf8& row : testsupport::startRows()) {
    SCOPED_TRACE(row.label);
    testsupport::expectProgramShowsWindowStartedIn(VOQ_PROGRAM_PATH, "configuration-main-not-utf8",
                                                   testsupport::startFolderName(row), "--simulate=VOQ08A");
  }
}

// Each file once crashed or held up every start, or is damaged: the program
// starts, reads it or sets it aside and says why.
TEST(ConfigurationProgram, StartsWithEachPreferencesFileAndSetsAsideWhatDoesNotRead) {
  for (const testsupport::PreferencesFileCase& file : testsupport::startUpPreferencesFiles()) {
    SCOPED_TRACE(file.label);
    testsupport::expectProgramStartsWithPreferencesFile(VOQ_PROGRAM_PATH, "configuration-main-preferences",
                                                        "VOQ Configuration.settings", file,
                                                        "--simulate=VOQ08A");
  }
}

TEST(ConfigurationProgram, LeavesAPreferencesFileTheUserMayNotRead) {
  testsupport::expectProgramLeavesAPreferencesFileItMayNotRead(
      VOQ_PROGRAM_PATH, "configuration-main-unreadable-preferences", "VOQ Configuration.settings",
      "--simulate=VOQ08A");
}

TEST(ConfigurationProgram, SaysWhenItCannotTakeItsSingleInstanceLock) {
  testsupport::expectProgramSaysItRunsWithoutItsLock(VOQ_PROGRAM_PATH, "configuration-main-without-lock",
                                                     "VOQ Configuration", "--simulate=VOQ08A");
}

TEST(ConfigurationProgram, EndsWhenItsWindowIsDestroyedAndStartsAgain) {
  testsupport::expectProgramEndsWhenItsWindowIsDestroyed(VOQ_PROGRAM_PATH, "VOQ Configuration",
                                                         "configuration-started-again", "--simulate=VOQ08A");
}

// Under a window manager, the first click after the start, on "File" at the
// left end of the menu bar, opens its menu.
TEST(ConfigurationProgram, TheFirstClickOnFileOpensItsMenu) {
  testsupport::expectMenuOpensAtFirstClick(VOQ_PROGRAM_PATH, "VOQ Configuration", "--simulate=VOQ08A", 23,
                                           11);
}
