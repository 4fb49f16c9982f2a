/*
 * Exercises a slider with two thumbs and a value label for each of them. The tests set the overall
 * range and the label ranges, then drag a thumb, type into a label or set values, and check what
 * the other parts show. The fixture gives the slider its size first, since drags are worked out in
 * pixels. Every fixture test starts with a fresh slider, so ranges and gaps do not carry over.
 */
#include "widgets/double_slider.h"

#include <gtest/gtest.h>

#include "testsupport/widgets.h"

namespace {

TEST(DoubleSlider, DecimalsShowTheStepExactly) {
  // A negative count stands for zeros before the decimal point: 10 gives -1 and 1000 gives -3. A
  // step of 0, or one like 1/3 without a finite decimal form, gives 7.
  const struct {
    double step;
    int decimals;
  } cases[] = {{0.1, 1},         {0.5, 1}, {0.25, 2},      {1, 0},     {10, -1},
               {100 * 0.001, 1}, {0, 7},   {1.0 / 3.0, 7}, {0.125, 3}, {1000, -3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    EXPECT_EQ(DoubleSlider::decimalsForStep(c.step), c.decimals);
  }
}

struct DoubleSliderTest : ::testing::Test {
  DoubleSliderTest() { slider.setSize(300, 24); }
  // Moves a thumb as the user does: press on it and drag it to the value.
  void dragThumb(double from, double to) {
    // from has to be the thumb's present value, or the press may miss the thumb.
    auto& inner = *slider.slider;
    const float y = 0.5f * static_cast<float>(inner.getHeight());
    widgettest::drag(inner, {inner.getPositionOfValue(from), y}, {inner.getPositionOfValue(to), y});
  }
  DoubleSlider slider;
};

TEST_F(DoubleSliderTest, LabelRangesFollowTheSetters) {
  slider.setRange(-20, 200);
  slider.setMinLabelRange(-20, 300, 0.1);
  slider.setMaxLabelRange(-19, 200, 0.1, 1);
  // The label range is cut to the slider's: -20 to 300 within -20 to 200 leaves -20 to 200.
  EXPECT_EQ(slider.minLabel->getMinimum(), -20);
  EXPECT_EQ(slider.minLabel->getMaximum(), 200);
  EXPECT_EQ(slider.minLabel->getDecimals(), 1);
  EXPECT_EQ(slider.maxLabel->getMinimum(), -19);
  EXPECT_EQ(slider.maxLabel->getMaximum(), 200);

  // A later, wider range does not widen the labels; a narrower one narrows them.
  slider.setRange(-50, 500);
  EXPECT_EQ(slider.minLabel->getMinimum(), -20);
  EXPECT_EQ(slider.maxLabel->getMaximum(), 200);
  slider.setRange(0, 100);
  EXPECT_EQ(slider.minLabel->getMinimum(), 0);
  EXPECT_EQ(slider.maxLabel->getMaximum(), 100);

  // A step wider than the label's range becomes its width.
  slider.setMinLabelRange(10, 15, 20);
  EXPECT_EQ(slider.minLabel->getStep(), 5);
}

// Without label ranges of their own the labels stay within 0 to 1, even when the slider's range is
// wider.
TEST_F(DoubleSliderTest, AFreshSliderLimitsItsLabelsToZeroToOne) {
  slider.setRange(-20, 200);
  EXPECT_EQ(slider.minLabel->getMinimum(), 0);
  EXPECT_EQ(slider.minLabel->getMaximum(), 1);
  EXPECT_EQ(slider.maxLabel->getMaximum(), 1);
}

TEST_F(DoubleSliderTest, LabelsShowTheThumbsInTheirOwnFormats) {
  slider.setRange(20, 24000);
  slider.setMinLabelRange(20, 8000, 10);
  slider.setMaxLabelRange(100, 24000, 100, 0.001);
  slider.maxLabel->setSuffix(" kHz");
  // 1234 is 121.4 steps of 10 above 20 and snaps to 1230. 12345 snaps to 12300, which the scale of
  // 0.001 turns into 12.3.
  slider.slider->setMinAndMaxValues(1234, 12345, juce::sendNotificationSync);
  EXPECT_EQ(slider.minLabel->getText(), "1230");
  EXPECT_EQ(slider.maxLabel->getText(), "12.3 kHz");
}

TEST_F(DoubleSliderTest, DraggingKeepsTheThumbGap) {
  slider.setRange(0, 100);
  slider.setMinLabelRange(0, 100, 1);
  slider.setMaxLabelRange(0, 100, 1, 1);
  struct Case {
    const char* label;
    // Above 0 this is a least distance, below -1 a least ratio of upper to lower, and from -1 to 0
    // there is no coupling. With -2, a lower thumb at 40 pushes the upper one to 80.
    double gap;
    bool dragLower;
    double to;
    double lower, upper;  // expected thumbs, from 20 .. 60
  };
  const Case cases[] = {
      {"a distance pushes the upper thumb up", 1.0, true, 59.5, 59.5, 60.5},
      {"a distance pushes the lower thumb down", 10.0, false, 25, 15, 25},
      {"a ratio pushes the lower thumb down", -2.0, false, 30, 15, 30},
      {"a ratio pushes the upper thumb up", -2.0, true, 40, 40, 80},
      {"no coupling by default", -0.5, true, 60, 60, 60},
      {"no coupling from -1 to 0", -1.0, false, 20, 20, 20},
      {"a distance that is kept leaves the other thumb", 1.0, true, 30, 30, 60},
      {"the lower label's range bounds the lower thumb", -0.5, true, 0, 0, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    slider.setThumbGap(c.gap);
    // Puts both thumbs back, since the drag of the case before has moved them.
    slider.slider->setMinAndMaxValues(20, 60, juce::dontSendNotification);
    dragThumb(c.dragLower ? 20 : 60, c.to);
    // The inner slider is 172 pixels wide for 100 units, so one pixel is more than half a unit and
    // a drag cannot hit a value exactly.
    EXPECT_NEAR(slider.slider->getMinValue(), c.lower, 0.5);
    EXPECT_NEAR(slider.slider->getMaxValue(), c.upper, 0.5);
  }
}

TEST_F(DoubleSliderTest, DraggedThumbStaysInsideItsLabelRange) {
  slider.setRange(0, 100);
  slider.setMinLabelRange(10, 50, 1);
  slider.setMaxLabelRange(40, 100, 1, 1);
  slider.slider->setMinAndMaxValues(20, 60, juce::dontSendNotification);
  dragThumb(20, 2);
  // A thumb stopped by its label range sits exactly on the bound, hence the tight tolerance.
  EXPECT_NEAR(slider.slider->getMinValue(), 10, 1e-9);
  dragThumb(60, 45);
  // Picks the thumb up at 45, where the drag before left it.
  dragThumb(45, 30);
  EXPECT_NEAR(slider.slider->getMaxValue(), 40, 1e-9);
}

TEST_F(DoubleSliderTest, TypedValuesMoveTheThumbs) {
  slider.setRange(0, 100);
  slider.setMinLabelRange(0, 100, 1);
  slider.setMaxLabelRange(0, 100, 1, 1);
  slider.slider->setMinAndMaxValues(20, 60, juce::sendNotificationSync);

  widgettest::typeInto(*slider.maxLabel, "70");
  EXPECT_EQ(slider.slider->getMaxValue(), 70);
  // A lower value above the upper carries the upper one along.
  widgettest::typeInto(*slider.minLabel, "80");
  EXPECT_EQ(slider.slider->getMinValue(), 80);
  EXPECT_EQ(slider.slider->getMaxValue(), 80);
  widgettest::pump();
  EXPECT_EQ(slider.maxLabel->getText(), "80");
}

TEST_F(DoubleSliderTest, LayoutGivesEachLabelUpTo64Pixels) {
  const struct {
    // Labels are at most 20 high and centred: 24 leaves 2 above. At a width of 100 they take 35
    // each and leave 30 for the slider; at 20 they get no width at all.
    int w, h;
    juce::Rectangle<int> minLabel, inner, maxLabel;
  } cases[] = {
      {300, 24, {0, 2, 64, 20}, {64, 0, 172, 24}, {236, 2, 64, 20}},
      {100, 16, {0, 0, 35, 16}, {35, 0, 30, 16}, {65, 0, 35, 16}},
      {20, 24, {0, 2, 0, 20}, {0, 0, 20, 24}, {20, 2, 0, 20}},
  };
  for (const auto& c : cases) {
    slider.setSize(c.w, c.h);
    EXPECT_EQ(slider.minLabel->getBounds(), c.minLabel);
    EXPECT_EQ(slider.slider->getBounds(), c.inner);
    EXPECT_EQ(slider.maxLabel->getBounds(), c.maxLabel);
  }
}

}  // namespace
