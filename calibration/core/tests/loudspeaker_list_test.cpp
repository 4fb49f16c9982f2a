// The loudspeakers, copy groups, subwoofers and rooms of a loudspeaker format.

#include "loudspeaker_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "project_fitting.h"
#include "startup_project.h"
#include "voq_device.h"

namespace {

constexpr int kFC = 2;  // copy-group entries: FL, FR, FC, RL, RR

class LoudspeakerList : public ::testing::Test {
 protected:
  LoudspeakerList() { resetToStartupProject(*state, 8000); }

  void build(int model, const voq_speaker_format& format) {
    state->format.speaker_format = format;
    buildLoudspeakerList(*state, model);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (int i = 0; i < m().nchan_spk; ++i) result.emplace_back(m().names_spk[i]);
    return result;
  }
  const MeasurementSettings& m() const { return state->measurement; }

  std::unique_ptr<ProjectState> state = std::make_unique<ProjectState>();
};

// "5-I" on VOQ08A with a subwoofer, FC copied to output 5 and a second
// subwoofer on output 6: the sub map's own output is the model's output 7.
TEST_F(LoudspeakerList, OutputsInOrderWithCopyGroupsAndSubwoofers) {
  voq_speaker_format format{11, 1, 0, 0x01, 0x02, 0x24, 0x08, 0x10, 0xC0};
  build(VOQ_MODEL_VOQ08A, format);
  EXPECT_EQ(names(), (std::vector<std::string>{"FL", "FR", "FC", "RL", "RR", "FC 2", "SUB 2", "SUB"}));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(m().chmap_spk[i], i);
  EXPECT_EQ(m().ch_cp_src[kFC], 2);
  EXPECT_EQ(m().ch_cp[kFC], 0x24u);
  for (int g : {0, 1, 3, 4}) EXPECT_EQ(m().ch_cp[g], 0u) << g;
  EXPECT_EQ(m().subs, 0xC0u);
  EXPECT_EQ(state->main.spk_include, 0xFFu);

  assignLoudspeakerRooms(state->measurement, format, VOQ_MODEL_VOQ08A);
  EXPECT_EQ(m().nrooms, 1);
  EXPECT_EQ(m().rooms[0], 0xFFu);
  EXPECT_EQ(lastLoudspeakerNamed(m(), "FC"), 2);
  EXPECT_EQ(lastLoudspeakerNamed(m(), "FC 2"), 5);
  EXPECT_EQ(lastLoudspeakerNamed(m(), "TOP"), -1);
}

// Default directions of the loudspeakers in every auralization preset.
TEST_F(LoudspeakerList, EveryAuralizationPresetStartsWithTheDefaultDirections) {
  build(VOQ_MODEL_VOQ08A, voq_speaker_format{11, 1, 0, 0x01, 0x02, 0x04, 0x08, 0x10, 0x80});
  const struct {
    int loudspeaker;
    float azimuth, elevation;
  } cases[] = {{0, 30, 0}, {1, -30, 0}, {2, 0, 0}, {3, 110, 0}, {4, -110, 0}, {5, 0, 0}};
  for (const auto& c : cases) {
    for (int p = 0; p < PROJECT_PRESETS; ++p) {
      EXPECT_EQ(state->noise.spk_azi[c.loudspeaker][p], c.azimuth) << c.loudspeaker << " " << p;
      EXPECT_EQ(state->noise.spk_ele[c.loudspeaker][p], c.elevation) << c.loudspeaker << " " << p;
    }
  }
}

// The models that record copy groups: none on VOQ02A, FL and FR on VOQ04A.
TEST_F(LoudspeakerList, CopyGroupsByModel) {
  build(VOQ_MODEL_VOQ04A, voq_speaker_format{2, 0, 0, 0x01, 0x02, 0x0C, 0, 0, 0});  // "3", FC copied to 3
  EXPECT_EQ(names(), (std::vector<std::string>{"FL", "FR", "FC", "FC 2"}));
  EXPECT_EQ(m().ch_cp[kFC], 0u);
  EXPECT_EQ(m().ch_cp_src[kFC], 0);

  build(VOQ_MODEL_VOQ04A, voq_speaker_format{0, 0, 0, 0x05, 0x0A, 0, 0, 0, 0});  // "2 + 2"
  EXPECT_EQ(m().ch_cp[0], 0x5u);  // loudspeakers 0 and 2 on outputs 0 and 2
  EXPECT_EQ(m().ch_cp[1], 0xAu);
  EXPECT_EQ(m().ch_cp_src[1], 1);

  build(VOQ_MODEL_VOQ02A, voq_speaker_format{0, 0, 0, 0x03, 0x02, 0, 0, 0, 0});
  EXPECT_EQ(names(), (std::vector<std::string>{"FL", "FR"}));
  for (uint64_t copies : m().ch_cp) EXPECT_EQ(copies, 0u);
  EXPECT_EQ(state->main.spk_include, 3u);
}

// The sub switch is taken from the sub map; the state's format stays as it was.
TEST_F(LoudspeakerList, TheSubSwitchFollowsTheSubMap) {
  build(VOQ_MODEL_VOQ16A, voq_speaker_format{0, 0, 0, 0x01, 0x02, 0, 0, 0, 0x8000});
  EXPECT_EQ(names(), (std::vector<std::string>{"FL", "FR", "SUB"}));
  EXPECT_EQ(m().subs, 0x4u);
  EXPECT_EQ(m().chmap_spk[2], 15);
  EXPECT_EQ(state->format.speaker_format.sub, 0);
}

TEST_F(LoudspeakerList, MultiRoomLoudspeakersByRoom) {
  // "2" on VOQ16A in two rooms: FL and FR copied to outputs 2 and 3.
  const voq_speaker_format format{0, 0, 1, 0x05, 0x0A, 0, 0, 0, 0};
  build(VOQ_MODEL_VOQ16A, format);
  assignLoudspeakerRooms(state->measurement, format, VOQ_MODEL_VOQ16A);
  EXPECT_EQ(m().nrooms, 2);
  EXPECT_EQ(m().rooms[0], 0x3u);
  EXPECT_EQ(m().rooms[1], 0xCu);
  EXPECT_EQ(m().rooms[2], 0u);
}

}  // namespace
