// The project VOQ Calibration starts with. The whole record is compared with
// a reviewed golden file in the program's start-up test; here what a file
// does not show.

#include "startup_project.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

TEST(StartupProject, NothingOfTheRecordBeforeSurvives) {
  auto state = std::make_unique<ProjectState>();
  std::memset(static_cast<void*>(state.get()), 0x5A, sizeof *state);
  resetToStartupProject(*state, 8000);
  EXPECT_EQ(state->n_input_devices, 0);
  EXPECT_EQ(state->input_device_names[39][31], 0);
  EXPECT_EQ(state->measurement.padding1, 0u);
  EXPECT_EQ(state->measurement.input_device_index, 0);
  EXPECT_EQ(state->main.padding4[1], 0);
  EXPECT_EQ(state->dsp.tail_padding, 0u);
  EXPECT_EQ(state->dsp.eq_grps[15][21], 0);
  EXPECT_EQ(state->format.software_type, 8000);
  EXPECT_EQ(state->format.software_fileversion, 2);
}

TEST(StartupProject, TheTenPresetsCopyTheStartupMixerRecord) {
  auto state = std::make_unique<ProjectState>();
  resetToStartupProject(*state, 2000);
  for (const DspParams& preset : state->presets)
    EXPECT_EQ(std::memcmp(&preset, &state->dsp, sizeof preset), 0);
  EXPECT_EQ(state->dsp.eq_cells[15][21].freq, 2000.0f);  // the tone-control cells too
  EXPECT_EQ(state->dsp.clarity, 0.30769232f);
  EXPECT_EQ(state->main.spk_group[1], ~uint64_t{0});
  EXPECT_EQ(state->measurement.rooms[0], ~uint64_t{0});
}

}  // namespace
