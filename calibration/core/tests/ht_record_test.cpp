/*
 * Pins down the memory layout of the head tracker's records, the place of each frame type inside
 * the state, and the handling of the serial path. The layout test compares compile-time offsets
 * and sizes with fixed numbers, and the slot test does the same for the addresses ht_frame_slot
 * returns. The path test changes a setting that outlives it, so it ends by restoring the default.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "ht.h"

namespace {

struct FieldOffset {
  const char* name;
  size_t actual;
  size_t expected;
};

/* Field order and types as documented; programs compare the records byte for
 * byte, so a moved field or changed type must show here. */
TEST(HtRecord, LayoutOfStateAndConfig) {
  // Sizes stand beside the offsets because a field added at the end can leave every offset
  // unchanged. The numbers also check each other: relative, target and center lie 24 bytes apart,
  // the size of ht_quat, and 240 + 24 gives the 264 of ht_state.
  const FieldOffset fields[] = {
      {"skip_hardware", offsetof(ht_state, skip_hardware), 0},
      {"fd", offsetof(ht_state, fd), 4},
      {"frames", offsetof(ht_state, frames), 8},
      {"block_count", offsetof(ht_state, block_count), 104},
      {"second_blocks", offsetof(ht_state, second_blocks), 112},
      {"blocks_per_second", offsetof(ht_state, blocks_per_second), 116},
      {"second_gyro_frames", offsetof(ht_state, second_gyro_frames), 120},
      {"gyro_frame_rate", offsetof(ht_state, gyro_frame_rate), 124},
      {"sample_rate", offsetof(ht_state, sample_rate), 128},
      {"block_frames", offsetof(ht_state, block_frames), 132},
      {"enable", offsetof(ht_state, enable), 136},
      {"rate_hz", offsetof(ht_state, rate_hz), 140},
      {"invert_rotation", offsetof(ht_state, invert_rotation), 144},
      {"gyro_scale", offsetof(ht_state, gyro_scale), 148},
      {"rate_limit_dps", offsetof(ht_state, rate_limit_dps), 152},
      {"dead_band_dps", offsetof(ht_state, dead_band_dps), 156},
      {"tracking_range_deg", offsetof(ht_state, tracking_range_deg), 160},
      {"centering_deg", offsetof(ht_state, centering_deg), 164},
      {"centering_min_deg", offsetof(ht_state, centering_min_deg), 168},
      {"centering_max_deg", offsetof(ht_state, centering_max_deg), 172},
      {"mirror_azimuth", offsetof(ht_state, mirror_azimuth), 176},
      {"mirror_elevation", offsetof(ht_state, mirror_elevation), 180},
      {"block_seconds", offsetof(ht_state, block_seconds), 184},
      {"relative", offsetof(ht_state, relative), 192},
      {"target", offsetof(ht_state, target), 216},
      {"center", offsetof(ht_state, center), 240},
      {"sizeof ht_state", sizeof(ht_state), 264},
      {"quat.x", offsetof(ht_quat, x), 8},
      {"sizeof ht_quat", sizeof(ht_quat), 24},
      {"config.state", offsetof(ht_config, state), 0},
      {"config.sample_rate", offsetof(ht_config, sample_rate), 8},
      {"config.skip_hardware", offsetof(ht_config, skip_hardware), 16},
      {"config.rate_hz", offsetof(ht_config, rate_hz), 32},
      {"config.centering_dps", offsetof(ht_config, centering_dps), 52},
      {"config.mirror_elevation", offsetof(ht_config, mirror_elevation), 68},
      {"sizeof ht_config", sizeof(ht_config), 72},
  };
  // EXPECT carries on after a mismatch, so one run names every field that moved.
  for (const FieldOffset& f : fields) EXPECT_EQ(f.actual, f.expected) << f.name;
}

TEST(HtRecord, FrameSlotsOfEachType) {
  ht_state state{};
  // Slots are measured from the start of frames, not of the record, so a field inserted before
  // frames shows in the layout test alone.
  const auto* base = reinterpret_cast<const uint8_t*>(&state.frames);
  // Indexed by type - 0x50. Slots start 8 bytes apart up to type 0x56 at 48, then 16 apart, so
  // 0x57 is at 64 and 0x58 at 80. frames runs from offset 8 to at most 104, which leaves the last
  // slot no more than 16 bytes.
  const size_t expected[] = {0, 8, 16, 24, 32, 40, 48, 64, 80};
  for (int type = 0x50; type <= 0x58; ++type) {
    EXPECT_EQ(static_cast<size_t>(ht_frame_slot(&state, type) - base), expected[type - 0x50]) << type;
  }
  // The types just below and just above the range yield null, so a caller with an unchecked type
  // byte has to test the result.
  EXPECT_EQ(ht_frame_slot(&state, 0x4F), nullptr);
  EXPECT_EQ(ht_frame_slot(&state, 0x59), nullptr);
}

TEST(HtRecord, SerialPathIsBoundedAndRestorable) {
  // The path has to be longer than HT_SERIAL_PATH_MAX - 1, or substr below returns it whole and no
  // cut is tested. One place of the limit goes to the terminator.
  const std::string long_path(400, 'p');
  ht_set_serial_path(long_path.c_str());
  EXPECT_EQ(std::string(ht_serial_path()), long_path.substr(0, HT_SERIAL_PATH_MAX - 1));
  ht_set_serial_path(nullptr);
  EXPECT_STREQ(ht_serial_path(), HT_DEFAULT_SERIAL_PATH);
}

}  // namespace
