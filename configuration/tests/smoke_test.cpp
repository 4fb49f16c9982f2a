#include "testsupport/program_smoke.h"

#include <gtest/gtest.h>

TEST(ConfigurationProgram, StartsAgainstTheSimulatedBox) {
  testsupport::expectProgramShowsWindow(VOQ_PROGRAM_PATH, "configuration-main", "--simulate=VOQ08A");
}
