/*
 * Checks the room signal generator: the delays it derives, the sides it feeds, its output layouts,
 * the channel counts it refuses and its use of memory. Tests work through a Room, which takes the
 * defaults when built; alloc() then fills in the pre-delays and loops in params, and
 * m2n_room_process runs on state and lines. Changes to config are made before alloc(), while
 * params changed after it reach the state through m2n_room_init. The destructor releases the
 * lines, so a test may leave early at a failed ASSERT.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "alloc_watch.h"
#include "m2n.h"
#include "room_internal.h"

namespace {

struct Room {
  M2nRoomConfig config{};
  M2nRoomParams params{};
  M2nRoomState state{};
  M2nRoomLines lines{};
  // Also true after M2N_NO_MEMORY, because a partly completed allocation still has to be freed. It
  // stays false after M2N_BAD_PARAMETER, where nothing was obtained.
  bool allocated = false;

  explicit Room(int channels, int frame = 512) {
    m2n_room_defaults(&config, &params);
    config.channels = channels;
    config.frame = frame;
  }
  // As the engine opens it: long lines first, then the room-size scales.
  int alloc(float exponent = 1.6f) {
    // These overwrite scales a test set earlier, so a test that wants others sets them after
    // alloc(). At 48 samples per ms, the longest pre-delay is 50 * 1.5 * 48 = 3600 samples.
    params.pre_scale = 1.5f;
    params.loop_scale = 3.0f;
    const int result = m2n_room_alloc(&config, &params, &state, &lines, 14.0f, 50.0f, exponent);
    allocated = result != M2N_BAD_PARAMETER;
    return result;
  }
  ~Room() {
    if (allocated) m2n_room_free(&state, &lines);
  }
};

// Pre-delays 14..50 ms with exponent 1.6 and the loop pairs, before the odd
// pairs swap sides.
const double kPreDelays16[16] = {14.0,  14.47, 15.43, 16.74, 18.34, 20.21, 22.31, 24.63,
                                 27.17, 29.90, 32.82, 35.92, 39.19, 42.63, 46.24, 50.0};
// One row per signal pair. Both columns grow by the same factor, from 1 in the first row to 1.7 in
// the last: 6.0 to 10.2 and 4.7 to 7.99.
const double kLoopPairs8[8][2] = {{6.0, 4.7},   {6.19, 4.85}, {6.57, 5.14}, {7.08, 5.55},
                                  {7.72, 6.04}, {8.45, 6.62}, {9.28, 7.27}, {10.2, 7.99}};

}  // namespace

TEST(RoomGenerator, SixteenSignalsSpreadAndSwapOddPairs) {
  Room room(16);
  ASSERT_EQ(room.alloc(), M2N_OK);
  for (int j = 0; j < 16; ++j) {
    // Signals 2, 3, 6, 7, 10, 11, 14 and 15 are exchanged with their neighbour. For j = 6 the
    // source is 7, so 24.63 ms and loop 5.55 are expected. The tolerance of 0.006 covers the
    // two-decimal rounding of the tables.
    const bool oddPair = j % 4 >= 2;
    const int source = oddPair ? (j ^ 1) : j;  // the pair exchange
    EXPECT_NEAR(room.params.pre_delay[j], kPreDelays16[source], 0.006) << "room signal " << j;
    // Independently: a + (b - a) f^p with f = j / 15.
    EXPECT_NEAR(room.params.pre_delay[j], 14.0 + 36.0 * std::pow(source / 15.0, 1.6), 1e-4);
    EXPECT_NEAR(room.params.loop[j], kLoopPairs8[j / 2][source % 2], 0.006) << "room signal " << j;
  }
  EXPECT_EQ(room.state.left.count, 8);
  EXPECT_EQ(room.state.right.count, 8);
}

TEST(RoomGenerator, SmallCountsUseTheirOwnSpreads) {
  {
    SCOPED_TRACE("two signals");
    Room room(2);
    ASSERT_EQ(room.alloc(), M2N_OK);
    // These are entries 6 and 9 of the sixteen-signal table, at f = 0.4 and 0.6, while the loops
    // come from its last pair.
    EXPECT_NEAR(room.params.pre_delay[0], 22.31, 0.006);
    EXPECT_NEAR(room.params.pre_delay[1], 29.90, 0.006);
    EXPECT_FLOAT_EQ(room.params.loop[0], 10.2f);
    EXPECT_FLOAT_EQ(room.params.loop[1], 7.99f);
  }
  {
    SCOPED_TRACE("four signals: pair 1 is exchanged");
    Room room(4);
    ASSERT_EQ(room.alloc(), M2N_OK);
    const double f[4] = {0.0, 0.2, 0.4, 0.6};
    const double pre[4] = {14.0 + 36.0 * std::pow(f[0], 1.6), 14.0 + 36.0 * std::pow(f[1], 1.6),
                           14.0 + 36.0 * std::pow(f[2], 1.6), 14.0 + 36.0 * std::pow(f[3], 1.6)};
    // The second of the two pairs sits halfway along the loop spread, f = 0.5, which gives a
    // factor of about 1.231. The exchange puts 4.7 * r before 6.0 * r.
    const double r = 1.0 + 0.7 * std::pow(2.0, -1.6);
    EXPECT_NEAR(room.params.pre_delay[0], pre[0], 1e-4);
    EXPECT_NEAR(room.params.pre_delay[1], pre[1], 1e-4);
    EXPECT_NEAR(room.params.pre_delay[2], pre[3], 1e-4);
    EXPECT_NEAR(room.params.pre_delay[3], pre[2], 1e-4);
    EXPECT_FLOAT_EQ(room.params.loop[0], 6.0f);
    EXPECT_FLOAT_EQ(room.params.loop[1], 4.7f);
    EXPECT_NEAR(room.params.loop[2], 4.7 * r, 1e-5);
    EXPECT_NEAR(room.params.loop[3], 6.0 * r, 1e-5);
  }
  {
    SCOPED_TRACE("an exponent below 1 keeps the tables");
    Room room(8);
    M2nRoomParams defaults;
    m2n_room_defaults(nullptr, &defaults);
    ASSERT_EQ(room.alloc(0.9f), M2N_OK);
    // The whole arrays are compared, so entries beyond the eight signals in use must keep their
    // defaults too.
    EXPECT_EQ(0, std::memcmp(room.params.pre_delay, defaults.pre_delay, sizeof defaults.pre_delay));
    EXPECT_EQ(0, std::memcmp(room.params.loop, defaults.loop, sizeof defaults.loop));
  }
}

TEST(RoomGenerator, EachSignalIsItsSideDelayedByItsPreDelay) {
  Room room(6);
  ASSERT_EQ(room.alloc(), M2N_OK);
  // The engine's default room size: l = 1.
  room.params.pre_scale = 0.47f;
  room.params.loop_scale = 0.94f;
  // A different gain for each signal, in dB, makes a mixed-up gain visible in the pulse height.
  for (int j = 0; j < 6; ++j) room.params.gain[j] = -2.0f * j;
  // m2n_room_process is not handed params, so the new scales and gains have to be taken into the
  // state here. Both scales are below those used by alloc(), so the delays fit the lines already
  // allocated.
  m2n_room_init(&room.params, &room.state);

  const int frame = 512, frames = 8;
  std::vector<std::vector<float>> outputs(6, std::vector<float>(static_cast<size_t>(frame * frames), 0.0f));
  std::vector<float> left(static_cast<size_t>(frame), 0.0f), right(static_cast<size_t>(frame), 0.0f);
  for (int f = 0; f < frames; ++f) {
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
    if (f == 0) left[0] = 1.0f;  // only the left side sounds
    // The right pulse comes one frame after the left one, so left sound leaking into an odd signal
    // would break the silence expected before its own pulse.
    if (f == 1) right[0] = 1.0f;
    const float* in[2] = {left.data(), right.data()};
    float* out[6];
    for (int j = 0; j < 6; ++j) out[j] = outputs[static_cast<size_t>(j)].data() + f * frame;
    m2n_room_process(&room.state, &room.lines, in, out);
  }
  const int longest = static_cast<int>(std::lround(50.0 * 1.5 * 48.0));
  for (int j = 0; j < 6; ++j) {
    SCOPED_TRACE("room signal " + std::to_string(j));
    const int start = j % 2 == 0 ? 0 : frame;
    // Milliseconds become samples at 48 per ms: 14 ms gives 14 * 0.47 * 48 = 315.84, rounded to
    // 316.
    const int delay =
        std::min(static_cast<int>(std::lround(room.params.pre_delay[j] * 0.47 * 48.0)), longest - 1);
    const std::vector<float>& y = outputs[static_cast<size_t>(j)];
    for (int n = 0; n < start + delay; ++n) ASSERT_EQ(y[static_cast<size_t>(n)], 0.0f) << "sample " << n;
    // The gain of -2j dB is the factor 10^(-2j/20) = 10^(-0.1j), about 0.501 for j = 3.
    EXPECT_NEAR(y[static_cast<size_t>(start + delay)], room.params.coefficient[j] * std::pow(10.0, -0.1 * j),
                1e-6);
  }
}

TEST(RoomGenerator, InterleavedOutputUsesOffsets) {
  Room room(4, 64);
  room.config.stride = 5;
  // Signal j goes to slot offsets[j] of each group of five; slot 1 belongs to no signal and must
  // stay zero.
  const int offsets[4] = {4, 0, 2, 3};
  std::memcpy(room.config.channel_map, offsets, sizeof offsets);
  ASSERT_EQ(room.alloc(), M2N_OK);
  Room plain(4, 64);
  ASSERT_EQ(plain.alloc(), M2N_OK);

  std::vector<float> interleaved(64 * 5);
  std::vector<std::vector<float>> separate(4, std::vector<float>(64));
  std::vector<float> left(64), right(64);
  // 60 blocks of 64 are 3840 samples, more than the longest of the four pre-delays, about 29.90 *
  // 1.5 * 48 = 2153, so every signal sounds before the end.
  for (int f = 0; f < 60; ++f) {
    for (int n = 0; n < 64; ++n) {
      left[static_cast<size_t>(n)] = std::sin(0.05f * (f * 64 + n));
      right[static_cast<size_t>(n)] = (f * 64 + n) % 17 == 0 ? 1.0f : 0.0f;
    }
    const float* in[2] = {left.data(), right.data()};
    std::fill(interleaved.begin(), interleaved.end(), 0.0f);
    // With a stride, one base pointer serves all signals instead of one pointer each.
    float* base[1] = {interleaved.data()};
    m2n_room_process(&room.state, &room.lines, in, base);
    float* out[4];
    for (int j = 0; j < 4; ++j) {
      std::fill(separate[static_cast<size_t>(j)].begin(), separate[static_cast<size_t>(j)].end(), 0.0f);
      out[j] = separate[static_cast<size_t>(j)].data();
    }
    m2n_room_process(&plain.state, &plain.lines, in, out);
    for (int n = 0; n < 64; ++n) {
      for (int j = 0; j < 4; ++j)
        ASSERT_EQ(interleaved[static_cast<size_t>(5 * n + offsets[j])],
                  separate[static_cast<size_t>(j)][static_cast<size_t>(n)]);
      ASSERT_EQ(interleaved[static_cast<size_t>(5 * n + 1)], 0.0f);
    }
  }
}

TEST(RoomGenerator, RefusesCountsTheTablesCannotHold) {
  // Covers odd counts, even counts above 16 and a negative even one.
  for (int channels : {3, 17, 18, 32, 34, -2}) {
    SCOPED_TRACE(channels);
    Room room(channels);
    // A marker value that shows whether the state was written before the refusal.
    room.state.channels = 99;
    const std::size_t before = upmix_test::allocationCount();
    EXPECT_EQ(room.alloc(), M2N_BAD_PARAMETER);
    EXPECT_EQ(upmix_test::allocationCount(), before);
    EXPECT_EQ(room.state.channels, 99);  // untouched
  }
}

TEST(RoomGenerator, ZeroSignalsAllocateAndProcessNothing) {
  Room room(0);
  const std::size_t before = upmix_test::allocationCount();
  ASSERT_EQ(room.alloc(), M2N_OK);
  EXPECT_EQ(upmix_test::allocationCount(), before);
  std::vector<float> silence(512, 0.0f);
  const float* in[2] = {silence.data(), silence.data()};
  // A null output shows that no output is touched when there are no signals.
  float* out[1] = {nullptr};
  m2n_room_process(&room.state, &room.lines, in, out);
}

TEST(RoomGenerator, AllocationFailureIsReportedAndReleasable) {
  for (std::size_t failAt : {0u, 1u, 5u, 9u}) {
    SCOPED_TRACE(failAt);
    Room room(8);
    int result;
    {
      // The inner block ends the forced failure before the checks and the destructor run.
      upmix_test::FailAllocationsFrom fail(failAt);
      result = room.alloc();
    }
    EXPECT_EQ(result, M2N_NO_MEMORY);  // the destructor frees what was allocated
  }
}

TEST(RoomGenerator, ProcessingIsDeterministicAndAllocatesNothing) {
  Room a(10), b(10);
  ASSERT_EQ(a.alloc(), M2N_OK);
  ASSERT_EQ(b.alloc(), M2N_OK);
  std::vector<float> left(512), right(512);
  std::vector<std::vector<float>> outA(10, std::vector<float>(512)), outB(10, std::vector<float>(512));
  // 20 frames are 10240 samples, well past the 3600 of the longest pre-delay, so the comparison
  // also covers sound coming back from the loops.
  for (int f = 0; f < 20; ++f) {
    for (int n = 0; n < 512; ++n) {
      left[static_cast<size_t>(n)] = std::sin(0.001f * (f * 512 + n) * (f + 1));
      right[static_cast<size_t>(n)] = std::cos(0.013f * (f * 512 + n));
    }
    const float* in[2] = {left.data(), right.data()};
    float* pa[10];
    float* pb[10];
    for (int j = 0; j < 10; ++j) {
      std::fill(outA[static_cast<size_t>(j)].begin(), outA[static_cast<size_t>(j)].end(), 0.0f);
      std::fill(outB[static_cast<size_t>(j)].begin(), outB[static_cast<size_t>(j)].end(), 0.0f);
      pa[j] = outA[static_cast<size_t>(j)].data();
      pb[j] = outB[static_cast<size_t>(j)].data();
    }
    // Counted right around the call, so the buffers set up above do not enter into it.
    const std::size_t before = upmix_test::allocationCount();
    m2n_room_process(&a.state, &a.lines, in, pa);
    EXPECT_EQ(upmix_test::allocationCount(), before);
    m2n_room_process(&b.state, &b.lines, in, pb);
    ASSERT_EQ(outA, outB);
  }
}
