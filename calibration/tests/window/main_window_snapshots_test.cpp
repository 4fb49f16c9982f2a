// Pictures of the main window on each tab, connected and offline; they are
// looked at by eye (build/test-output/screenshots/).

#include <gtest/gtest.h>

#include "calibration_fixture.h"

namespace {

class MainWindowSnapshots : public CalibrationApp, public ::testing::WithParamInterface<bool> {};

TEST_P(MainWindowSnapshots, EveryTab) {
  const bool connected = GetParam();
  if (connected)
    start();
  else
    startOffline("VOQ 8");
  ASSERT_EQ(programState().connected(), connected);
  const char* const tabs[] = {"measurement", "tuning", "testing"};
  for (int tab = 0; tab < 3; ++tab) {
    mainComponent().setCurrentTabIndex(tab);
    const auto path = testsupport::saveSnapshot(
        window(), std::string("calibration-") + (connected ? "connected-" : "offline-") + tabs[tab]);
    EXPECT_FALSE(path.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Connection, MainWindowSnapshots, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Connected" : "Offline"; });

}  // namespace
