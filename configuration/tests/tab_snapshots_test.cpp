#include "app_fixture.h"

// Pictures of every tab, connected, for the 8- and 16-output models; they
// are looked at by eye (build/test-output/screenshots/).
class TabSnapshots : public ConfigurationApp, public ::testing::WithParamInterface<int> {};

TEST_P(TabSnapshots, EveryTabConnected) {
  box.setPersona(sim::defaultPersona(static_cast<uint16_t>(GetParam())));
  start();
  ASSERT_TRUE(state().connected());
  const char* const names[] = {"sound-settings", "inputs", "outputs", "misc"};
  char model[32] = {};
  voq_model_name(model, sizeof model - 1, GetParam());
  for (int tab = 0; tab < 4; ++tab) {
    mainComponent().setCurrentTabIndex(tab);
    const auto path =
        testsupport::saveSnapshot(window(), std::string("configuration-") + model + "-" + names[tab]);
    EXPECT_FALSE(path.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Models, TabSnapshots, ::testing::Values(VOQ_MODEL_VOQ08A, VOQ_MODEL_VOQ16A));
