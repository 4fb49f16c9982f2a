#include "testsupport/program_smoke.h"

#include <gtest/gtest.h>

TEST(ConfigurationProgram, OpensItsMainWindow) {
  testsupport::expectProgramShowsWindow(VOQ_PROGRAM_PATH, "configuration-main");
}
