// The Time Domain view's frame: amplitude and time grids, the time axis of
// its curves and the filter controls that apply.

#include "time_domain_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct AmplitudeCase {
  const char* label;
  float range_dB;
  float step;
  std::vector<double> ticks;  // all of them, or the first and last when more
  int count;
};

TEST(TimeDomainFrame, AmplitudeGridByRange) {
  // At +6 dB the step is 0.5 between plus and minus 1.995: the first tick is the bottom rounded
  // towards zero, -1.5, and the last is 2.0, just past the top, which makes 8. At -100 dB the span
  // is only 0.00002, yet the grid still has two ticks.
  const AmplitudeCase cases[] = {
      {"0 dB: plus and minus 1", 0.0f, 0.2f, {-1.0, 1.0}, 11},
      {"+6 dB: plus and minus 1.995", 6.0f, 0.5f, {-1.5, 2.0}, 8},
      {"-100 dB: narrower than the smallest step", -100.0f, 0.0001f, {0.0, 0.0001}, 2},
      {"-20 dB", -20.0f, 0.02f, {-0.1, 0.1}, 11},
  };
  for (const AmplitudeCase& c : cases) {
    SCOPED_TRACE(c.label);
    const float top = amplitudeRange(c.range_dB);
    EXPECT_NEAR(top, std::pow(10.0, c.range_dB / 20.0), 1e-6 * top);
    // The step is chosen from the whole span, twice the range, since the view reaches as far below
    // zero as above it.
    EXPECT_FLOAT_EQ(amplitudeStep(2.0f * top), c.step);
    double ticks[PLOT_TICKS_MAX];
    const int count = amplitudeTicks(top, -top, ticks);
    // Must stop the test on failure, because count indexes the array below.
    ASSERT_EQ(count, c.count);
    EXPECT_NEAR(ticks[0], c.ticks.front(), 1e-6);
    EXPECT_NEAR(ticks[count - 1], c.ticks.back(), 1e-6);
    for (int i = 1; i < count; ++i) EXPECT_NEAR(ticks[i] - ticks[i - 1], c.step, 1e-6);
    for (int i = 0; i < count; ++i) {
      // Picks out the tick within half a step of zero. It has to be exactly 0, not the small
      // remainder that adding steps such as 0.2 in floating point can leave.
      if (std::fabs(ticks[i]) >= 0.5 * c.step) continue;
      EXPECT_EQ(ticks[i], 0.0) << "the tick at zero";
    }
  }
}

TEST(TimeDomainFrame, AmplitudeGridStopsAtOneHundredTicksAndSkipsBoundsThatAreNotNumbers) {
  double ticks[PLOT_TICKS_MAX];
  EXPECT_EQ(amplitudeTicks(NAN, -1.0f, ticks), 0);
  // A span of 4e30 in steps of 0.5: the first hundred from the bottom.
  EXPECT_EQ(amplitudeTicks(2e30f, -2e30f, ticks), PLOT_TICKS_MAX);
  // Numbers near 2e30 lie much further apart than 0.5, so adding the step to this tick would not
  // change it; a walk up to the top could only be ended by the cap on the count.
  EXPECT_EQ(ticks[0], -2e30f);
}

struct TimeCase {
  const char* label;
  double start, stop;
  int width;
  double step, first;
};

TEST(TimeDomainFrame, TimeGridByWindowAndWidth) {
  // d is the time that 30 pixels cover: 55 ms on 600 pixels gives 55 * 30 / 600 = 2.75. The step
  // is the next value of the series 1, 2, 5, 10 and so on that is not below d, here 5; a d of
  // exactly 1 or 2 is kept.
  const TimeCase cases[] = {
      {"-5 to 50 ms on 600 pixels: d = 2.75", -5.0, 50.0, 600, 5.0, -5.0},
      {"0 to 20 ms on 600 pixels: d = 1", 0.0, 20.0, 600, 1.0, 0.0},
      {"a negative start rounds towards zero", -7.0, 50.0, 600, 5.0, -5.0},
      {"a positive start rounds down", 3.0, 43.0, 600, 2.0, 2.0},
      {"-500 to 10 ms: d = 25.5", -500.0, 10.0, 600, 50.0, -500.0},
      {"past 100 ms per 30 pixels the series goes on", 0.0, 4000.0, 600, 200.0, 0.0},
      {"and on", 0.0, 9000.0, 300, 1000.0, 0.0},
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(timeStep(c.start, c.stop, c.width), c.step);
    double ticks[PLOT_TICKS_MAX];
    timeTicks(c.start, c.stop, c.width, ticks);
    // The start divided by the step loses its fraction: -7 / 5 becomes -1 and gives -5, inside the
    // window, but 3 / 2 becomes 1 and gives 2, before the window begins.
    EXPECT_EQ(ticks[0], c.first);
    // The array is filled to its end whatever the window: for 0 to 20 ms the last tick stands at
    // 99 ms.
    EXPECT_EQ(ticks[99], c.first + 99 * c.step);
  }
}

TEST(TimeDomainFrame, TheTimeAxisHoldsEveryPointOfTheWindow) {
  std::vector<float> axis;
  fillTimeAxis(axis, 192000, -500.0f, 3500.0f);  // 4000 ms at 48 kHz
  ASSERT_EQ(axis.size(), 192000u);
  EXPECT_EQ(axis.front(), -500.0f);
  EXPECT_EQ(axis.back(), 3500.0f);
  // Both ends are points of the axis, so 192000 points have 191999 gaps between them, and point
  // 96000 lies at about 1500.01 ms, not 1500.
  EXPECT_NEAR(axis[96000], -500.0 + 4000.0 * 96000 / 191999, 1e-3);
  // A single point has no gap to divide the window by and takes the start. The axis also has to
  // shrink from its former size, here and for 0 points.
  fillTimeAxis(axis, 1, 2.0f, 5.0f);
  ASSERT_EQ(axis.size(), 1u);
  EXPECT_EQ(axis[0], 2.0f);
  fillTimeAxis(axis, 0, 2.0f, 5.0f);
  EXPECT_TRUE(axis.empty());
}

TEST(TimeDomainFrame, WindowAndFilterControlsByMode) {
  TimeDomainSettings settings{};
  settings.ir_start_ms = -5.0f;
  settings.ir_stop_ms = 50.0f;
  settings.ir_lio_start_ms = -500.0f;
  settings.ir_lio_stop_ms = 10.0f;
  struct Case {
    int largeOffset, filter;
    bool filterOn, frequencyOn, octavesOn;
  };
  // Without the large offset the filter choice is always open, the frequency needs a filter other
  // than 0, and the octaves need filter 3. With it all three are off whatever the filter, and the
  // window comes from the other pair of limits.
  const Case cases[] = {{0, 0, true, false, false}, {0, 1, true, true, false},   {0, 2, true, true, false},
                        {0, 3, true, true, true},   {1, 0, false, false, false}, {1, 3, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "large offset " << c.largeOffset << ", filter " << c.filter);
    settings.large_ir_offset = c.largeOffset;
    settings.ir_filter = c.filter;
    const TimeDomainEnables enables = timeDomainEnables(settings);
    EXPECT_EQ(enables.filter, c.filterOn);
    EXPECT_EQ(enables.frequency, c.frequencyOn);
    EXPECT_EQ(enables.octaves, c.octavesOn);
    const DrawnTimeWindow window = timeDomainWindow(settings);
    EXPECT_EQ(window.start_ms, c.largeOffset ? -500.0f : -5.0f);
    EXPECT_EQ(window.stop_ms, c.largeOffset ? 10.0f : 50.0f);
  }
}

TEST(TimeDomainFrame, ThePaletteIsTakenInTurn) {
  EXPECT_EQ(paletteColour(0), 0xffffffffu);
  EXPECT_EQ(paletteColour(1), 0xffff0000u);
  EXPECT_EQ(paletteColour(15), 0xffdda0ddu);
  // Sixteen colours, so index 16 starts again at the first and 17 gives the second.
  EXPECT_EQ(paletteColour(16), 0xffffffffu);
  EXPECT_EQ(paletteColour(17), 0xffff0000u);
}

}  // namespace
