#include <gtest/gtest.h>

#include "testsupport/program_smoke.h"

TEST(ConfigurationProgram, StartsAgainstTheSimulatedBox) {
  testsupport::expectProgramShowsWindow(VOQ_PROGRAM_PATH, "configuration-main", "--simulate=VOQ08A");
}

TEST(ConfigurationProgram, EndsWhenItsWindowIsDestroyedAndStartsAgain) {
  testsupport::expectProgramEndsWhenItsWindowIsDestroyed(VOQ_PROGRAM_PATH, "VOQ Configuration",
                                                         "configuration-started-again", "--simulate=VOQ08A");
}
