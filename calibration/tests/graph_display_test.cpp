#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <deque>
#include <vector>

#include "AnalysisViewControls.h"
#include "GraphDisplay.h"
#include "graph_test_support.h"
#include "testsupport/gui.h"
#include "testsupport/text_contrast.h"

namespace {

using graphtest::GraphFixture;

constexpr juce::uint32 red = 0xffff0000u, green = 0xff00ff00u;

// The plot area of the 400 x 300 display is (24, 5, 364, 271).
class GraphDrawing : public GraphFixture {
 protected:
  void SetUp() override {
    GraphFixture::SetUp();
    display.xMin = 0;
    display.xMax = 1;
    display.yMin = 0;
    display.yMax = 1;
  }

  // The display painted over black.
  juce::Image paint() { return widgettest::paintToImage(display); }

  // A curve on the linear axes from points given as (x, y) pairs.
  GraphCurve& curve(std::vector<float> xs, std::vector<float> ys, juce::uint32 colour, float thickness = 3) {
    auto& c = records.emplace_back();
    pointStore.push_back(std::move(xs));
    pointStore.push_back(std::move(ys));
    c.x = pointStore[pointStore.size() - 2].data();
    c.y = pointStore.back().data();
    c.count = static_cast<int>(pointStore.back().size());
    c.colour = juce::Colour(colour);
    c.thickness = thickness;
    return c;
  }

  void show() {
    display.curves.clear();
    for (const auto& c : records) display.curves.push_back(&c);
  }

  static int pixelX(double fraction) { return static_cast<int>(24 + fraction * 364); }
  static int pixelY(double fraction) { return static_cast<int>(276 - fraction * 271); }

  std::deque<GraphCurve> records;
  std::deque<std::vector<float>> pointStore;
};

TEST_F(GraphDrawing, GridLinesOnlyInAVisibleColourAndOnlyInsideTheRange) {
  const double grid[] = {0.25, 0.5, 1.0 + 2e-7, 1.0 + 2e-5};
  display.xGrid = grid;
  display.xGridCount = 4;
  display.gridColour = juce::Colour(red);
  auto image = paint();
  EXPECT_TRUE(graphtest::hasColour(image, {pixelX(0.25), 10, 1, 260}, juce::Colour(red)));
  EXPECT_TRUE(graphtest::hasColour(image, {pixelX(0.5), 10, 1, 260}, juce::Colour(red)));
  // Just beyond the range but within its millionth: line at the right edge.
  EXPECT_TRUE(graphtest::hasColour(image, {pixelX(1.0), 10, 1, 260}, juce::Colour(red)));
  // The labels are drawn under the plot, the one beyond the tolerance not.
  EXPECT_TRUE(graphtest::hasTextIn(image, {pixelX(0.25) - 40, 276, 80, 10}));
  EXPECT_TRUE(graphtest::hasTextIn(image, {pixelX(1.0) - 10, 276, 20, 10}));
  // The frame covers the two inner lines at the top and bottom edges.
  EXPECT_EQ(graphtest::countColour(image, image.getBounds(), juce::Colour(red)), 3 * 271 - 2 * 2);

  display.gridColour = juce::Colour(0x00ff0000u);  // transparent red: labels but no lines
  image = paint();
  EXPECT_EQ(graphtest::countColour(image, image.getBounds(), juce::Colour(red), 60), 0);
  EXPECT_TRUE(graphtest::hasTextIn(image, {pixelX(0.25) - 40, 276, 80, 10}));
}

TEST_F(GraphDrawing, ALongCurveRunsOnAcrossTheChunkBorder) {
  // 2000 points: the first 1024 crowd at the left edge, the rest at the
  // right; only the step from point 1023 to 1024 crosses the middle.
  std::vector<float> xs(2000), ys(2000, 0.5f);
  for (int i = 0; i < 2000; ++i)
    xs[static_cast<size_t>(i)] = i < 1024 ? 1e-5f * i : 1.0f - 1e-5f * (1999 - i);
  curve(xs, ys, green);
  show();
  const auto image = paint();
  EXPECT_TRUE(graphtest::hasColour(image, {pixelX(0.5), pixelY(0.5) - 3, 1, 6}, juce::Colour(green)));
}

TEST_F(GraphDrawing, APointWithoutALevelSplitsTheLine) {
  curve({0.0f, 0.3f, 0.5f, 0.7f, 1.0f}, {0.5f, 0.5f, NAN, 0.5f, 0.5f}, green);
  curve({0.0f, 1.0f}, {0.2f, 0.2f}, red);  // more than ten points would make the first markers
  show();
  const auto image = paint();
  const int y = pixelY(0.5);
  EXPECT_TRUE(graphtest::hasColour(image, {pixelX(0.15), y - 3, 1, 6}, juce::Colour(green)));
  EXPECT_TRUE(graphtest::hasColour(image, {pixelX(0.85), y - 3, 1, 6}, juce::Colour(green)));
  EXPECT_FALSE(graphtest::hasColour(image, {pixelX(0.5), y - 3, 1, 6}, juce::Colour(green)));
}

TEST_F(GraphDrawing, TheFirstCurveOfTheListIsDrawnLastOnTop) {
  curve({0.0f, 1.0f}, {0.5f, 0.5f}, green, 5);
  curve({0.0f, 1.0f}, {0.5f, 0.5f}, red, 5);
  show();
  const auto image = paint();
  EXPECT_TRUE(widgettest::pixelNear(image, pixelX(0.5), pixelY(0.5), juce::Colour(green)));
}

// Output 1 is current: cell 0 a linked Bell, cell 2 Off, cell 3 an unlinked
// shelf (the current cell), cell 5 an unlinked Bell.
class GraphMarkers : public GraphDrawing {
 protected:
  void SetUp() override {
    GraphDrawing::SetUp();
    auto& s = live();
    s.measurement.nchan_spk = 2;
    s.dsp.neq = 10;
    s.main.spk_select = 1;
    s.main.eq_select = 3;
    s.dsp.eq_cells[1][0] = {5, 100, 3, 2};
    s.dsp.eq_grps[1][0] = 4;
    s.dsp.eq_cells[1][3] = {3, 200, -2, 1};
    s.dsp.eq_cells[1][5] = {5, 400, 1, 1};
    s.dsp.eq_cells[0][1] = {5, 300, 1, 1};  // another output's cell has no marker
    // Four marker points for three active cells, then a curve of 11 points.
    curve({0.2f, 0.5f, 0.8f, 0.9f}, {0.5f, 0.5f, 0.5f, 0.5f}, 0xffffffffu);
    curve(std::vector<float>(11, 0.1f), std::vector<float>(11, 0.1f), red, 1);
  }
  static juce::Point<int> at(double fx) { return {pixelX(fx), pixelY(0.5)}; }
};

TEST_F(GraphMarkers, MarkersFollowTheCurrentOutputsActiveCells) {
  show();
  const auto image = paint();
  const auto first = at(0.2), second = at(0.5), third = at(0.8), fourth = at(0.9);
  EXPECT_TRUE(widgettest::pixelNear(image, first.x, first.y, juce::Colour(0xffccccccu)));    // linked
  EXPECT_TRUE(widgettest::pixelNear(image, second.x, second.y, juce::Colour(0xff808080u)));  // unlinked
  EXPECT_TRUE(widgettest::pixelNear(image, third.x, third.y, juce::Colour(0xff808080u)));
  EXPECT_TRUE(widgettest::pixelNear(image, fourth.x, fourth.y, juce::Colours::black));  // no fourth cell
  // The current cell's marker is 18 pixels wide, the others 12.
  EXPECT_TRUE(widgettest::pixelNear(image, second.x + 7, second.y, juce::Colour(0xff808080u)));
  EXPECT_TRUE(widgettest::pixelNear(image, first.x + 7, first.y, juce::Colours::black));
  EXPECT_TRUE(widgettest::pixelNear(image, third.x + 7, third.y, juce::Colours::black));
}

TEST_F(GraphMarkers, ExportStyleDrawsBlueMarkersOnWhite) {
  display.exportStyle = true;
  show();
  const auto image = paint();
  EXPECT_TRUE(widgettest::pixelNear(image, 2, 2, juce::Colours::white));
  const auto first = at(0.2), second = at(0.5);
  EXPECT_TRUE(widgettest::pixelNear(image, first.x, first.y, juce::Colour(0xff1919ffu)));    // blue at 0xe6
  EXPECT_TRUE(widgettest::pixelNear(image, second.x, second.y, juce::Colour(0xff4d4dffu)));  // blue at 0xb2
}

TEST_F(GraphMarkers, WithASmallLastRecordEveryRecordIsALine) {
  std::swap(records[0], records[1]);
  show();
  const auto image = paint();
  EXPECT_FALSE(
      graphtest::hasColour(image, {at(0.2).x - 2, at(0.2).y - 8, 4, 4}, juce::Colour(0xffccccccu), 20));
  EXPECT_TRUE(graphtest::hasColour(image, {at(0.35).x, at(0.35).y - 2, 1, 4}, juce::Colours::white));
}

// Two named lines with a legend at the bottom right: the last record's entry
// is the lowest.
class GraphLegend : public GraphDrawing {
 protected:
  void SetUp() override {
    GraphDrawing::SetUp();
    curve({0.0f, 1.0f}, {0.8f, 0.8f}, green, 2).name = "Left";
    curve({0.0f, 1.0f}, {0.7f, 0.7f}, 0xffffffffu, 2).name = "Mean";
    show();
  }
};

TEST_F(GraphLegend, EntriesStandWhereTheFlagsPutThem) {
  for (int flags : {20, 9, 34}) {
    SCOPED_TRACE(flags);
    display.legendFlags = flags;
    const auto image = paint();
    for (int row = 0; row < 2; ++row) {
      const auto entry = plot::legendEntry(flags, display.plotArea(), row, 2, 0, 12, 20);
      const auto colour = row == 0 ? juce::Colours::white : juce::Colour(green);
      const auto middle = entry.sample.getPointAlongLineProportionally(0.5f).toInt();
      EXPECT_TRUE(graphtest::hasColour(image, {middle.x, middle.y - 1, 1, 3}, colour)) << row;
      EXPECT_TRUE(graphtest::hasTextIn(image, entry.textBox.withTrimmedLeft(1))) << row;
    }
  }
  display.legendFlags = 0;
  const auto image = paint();
  const auto entry = plot::legendEntry(20, display.plotArea(), 0, 2, 0, 12, 20);
  EXPECT_FALSE(graphtest::hasTextIn(image, entry.textBox.withTrimmedLeft(1)));  // beside the frame
}

TEST_F(GraphLegend, ExportStyleDrawsWhiteBlackAndTheLegendTextBlack) {
  display.exportStyle = true;
  const auto image = paint();
  const auto entry = plot::legendEntry(20, display.plotArea(), 0, 2, 0, 12, 20);
  EXPECT_TRUE(graphtest::hasColour(image, entry.textBox, juce::Colours::black, 60));
  EXPECT_TRUE(graphtest::hasColour(image, {pixelX(0.5), pixelY(0.7) - 1, 1, 3}, juce::Colours::black));
  EXPECT_TRUE(widgettest::pixelNear(image, pixelX(0.3), pixelY(0.3), juce::Colours::white));
}

}  // namespace

namespace {

// A frequency plot as the analysis views set one up: a room curve, the
// equaliser curve with its cell markers, grids, titles, read-out and legend.
class GraphPicture : public graphtest::GraphFixture {
 protected:
  void SetUp() override {
    auto& s = live();
    s.measurement.nchan_spk = 2;
    s.dsp.neq = 10;
    s.main.spk_select = 0;
    s.main.eq_select = 1;
    const EqCell cells[] = {{5, 60, -6, 3}, {5, 250, 4, 1.5f}, {3, 2000, -3, 1}};
    for (int k = 0; k < 3; ++k) s.dsp.eq_cells[0][k] = cells[k];
    s.dsp.eq_grps[0][1] = 2;

    for (int i = 0; i < points; ++i) {
      const double f = 0.02 * std::pow(1000.0, i / (points - 1.0));
      frequencies[i] = static_cast<float>(f);
      room[i] = static_cast<float>(6 * std::sin(7 * std::log(f)) + 4 * std::exp(-f * 8) - 2);
      equaliser[i] =
          static_cast<float>(bell(f, 0.06, -6, 3) + bell(f, 0.25, 4, 1.5) - 3 / (1 + std::pow(2.0 / f, 2)));
    }
    for (int k = 0; k < 3; ++k) {
      markerX[k] = cells[k].freq / 1000;
      markerY[k] = equaliser[nearestPoint(markerX[k])];
    }
    curves[0] = {0, frequencies, room, points, juce::Colour(0xff40c0ffu), 1.5f, "Room"};
    curves[1] = {0, markerX, markerY, 3, juce::Colours::white, 1, ""};
    curves[2] = {0, frequencies, equaliser, points, juce::Colours::white, 2, "EQ"};
    for (auto& c : curves) display.curves.push_back(&c);

    display.xTransform = &log;
    display.xMin = 0.02;
    display.xMax = 20;
    display.yMin = -15;
    display.yMax = 15;
    display.xGrid = xTicks;
    display.xGridCount = 7;
    display.yGrid = yTicks;
    display.yGridCount = 7;
    display.stripXZero = true;
    display.gridColour = juce::Colour(0x40ffffffu);
    display.xLabel = "Frequency [kHz]";
    display.yLabel = "Level [dB]";
    display.xFormatter = std::make_unique<KV_StringFormater>("%7.0f [Hz]", 1000);
    display.yFormatter = std::make_unique<KV_StringFormater>("%+5.1f [dB]", 1);
    display.marginLeft = 40;
    display.marginBottom = 36;
    display.setSize(600, 360);
    backdrop.addAndMakeVisible(display);
    backdrop.setSize(600, 360);
  }

  // The dark page the views put their plots on.
  struct Backdrop : juce::Component {
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(analysisview::background)); }
  } backdrop;

  // A peaking section's level in dB on the analog axis (enough for a picture).
  static double bell(double f, double f0, double gainDb, double q) {
    const double w = f / f0, v = std::pow(10.0, std::fabs(gainDb) / 20);
    const std::complex<double> s(0, w);
    const double boost = 20 * std::log10(std::abs((s * s + s * v / q + 1.0) / (s * s + s / q + 1.0)));
    return gainDb < 0 ? -boost : boost;
  }
  int nearestPoint(float kHz) const {
    return static_cast<int>(std::round(std::log(kHz / 0.02) / std::log(1000.0) * (points - 1)));
  }

  static constexpr int points = 400;
  float frequencies[points], room[points], equaliser[points];
  float markerX[3], markerY[3];
  GraphCurve curves[3];
  LogTransformation log;
  const double xTicks[7] = {0.02, 0.05, 0.2, 0.5, 2, 5, 20};
  const double yTicks[7] = {-15, -10, -5, 0, 5, 10, 15};
};

TEST_F(GraphPicture, SavesTheGraphNormalAndForExport) {
  for (bool exportStyle : {false, true}) {
    display.exportStyle = exportStyle;
    const auto path =
        testsupport::saveSnapshot(backdrop, exportStyle ? "graph_display_export" : "graph_display");
    ASSERT_FALSE(path.empty());
    const auto image = juce::ImageFileFormat::loadFrom(juce::File(path));
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), 600);
    // Where nothing is drawn the export is white, the normal picture the page.
    EXPECT_TRUE(widgettest::pixelNear(
        image, 2, 2, exportStyle ? juce::Colours::white : juce::Colour(analysisview::background)));
    // Titles, tick labels and legend are readable.
    EXPECT_TRUE(testsupport::textsReadable(backdrop)) << (exportStyle ? "export" : "screen");
  }
  display.exportStyle = false;
}

}  // namespace
