#include "mic_calibration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "project_file_fixture.h"
#include "testsupport/special_files.h"

namespace {

struct Point {
  double hz, dB;
};

class MicCalibration : public projectfiletest::ScratchFileTest {
 protected:
  MicCalibration() {
    // A curve loaded before, and the switch the page owns.
    for (int j = 0; j < PROJECT_MIC_CAL_POINTS; ++j) {
      measurement_.mic_cal_Hz[j] = 1.0f + j;
      measurement_.mic_cal_dB[j] = -1.0f - j;
    }
    measurement_.mic_cal_loaded = 1;
    measurement_.mic_cal_on = 1;
  }

  MicCalReading read(const std::string& text, std::string* output = nullptr) {
    const std::string path = file(text, "mic.txt");
    testing::internal::CaptureStdout();
    const MicCalReading reading = readMicCalibration(path.c_str(), measurement_);
    const std::string printed = testing::internal::GetCapturedStdout();
    if (output) *output = printed;
    return reading;
  }

  void expectPreviousCurve() {
    for (int j = 0; j < PROJECT_MIC_CAL_POINTS; ++j) {
      EXPECT_EQ(measurement_.mic_cal_Hz[j], 1.0f + j);
      EXPECT_EQ(measurement_.mic_cal_dB[j], -1.0f - j);
    }
  }

  MeasurementSettings measurement_{};
};

std::string lines(const std::vector<Point>& points) {
  std::string text;
  char line[128];
  for (const Point& p : points) {
    std::snprintf(line, sizeof line, "%.17g %.17g\n", p.hz, p.dB);
    text += line;
  }
  return text;
}

// The level of the listed frequency nearest to hz, for points listed in
// increasing frequency: the lower of two equally near ones.
double nearestInSortedList(const std::vector<Point>& points, double hz) {
  const auto above =
      std::lower_bound(points.begin(), points.end(), hz, [](const Point& p, double f) { return p.hz < f; });
  if (above == points.begin()) return above->dB;
  if (above == points.end()) return points.back().dB;
  const auto below = above - 1;
  return hz - below->hz <= above->hz - hz ? below->dB : above->dB;
}

TEST_F(MicCalibration, GridRunsFrom10HzTo20kHzInEqualLogSteps) {
  for (int j = 0; j < PROJECT_MIC_CAL_POINTS; ++j) {
    const double reference = 10.0 * std::pow(2000.0, j / 59.0);
    EXPECT_NEAR(micCalibrationGridHz(j), reference, reference * 1e-6) << j;
  }
  EXPECT_EQ(micCalibrationGridHz(0), 10.0f);
  EXPECT_EQ(micCalibrationGridHz(59), 20000.0f);
}

TEST_F(MicCalibration, TakesTheLevelOfTheNearestListedFrequency) {
  std::vector<Point> points;
  for (double hz = 20.0; hz <= 20000.0; hz *= 1.07) points.push_back({hz, std::sin(hz / 300.0) * 6.0});
  std::string output;
  ASSERT_EQ(read("\"Calibration of mic 1234\"\n# Hz dB\n;\n" + lines(points), &output),
            MicCalReading::loaded);
  EXPECT_EQ(measurement_.mic_cal_loaded, 1);
  EXPECT_EQ(measurement_.mic_cal_on, 1);
  for (int j = 0; j < PROJECT_MIC_CAL_POINTS; ++j) {
    EXPECT_EQ(measurement_.mic_cal_Hz[j], micCalibrationGridHz(j));
    EXPECT_EQ(measurement_.mic_cal_dB[j],
              static_cast<float>(nearestInSortedList(points, measurement_.mic_cal_Hz[j])))
        << j;
  }
  EXPECT_EQ(measurement_.mic_cal_dB[0], static_cast<float>(points[0].dB));
  char first[128];
  std::snprintf(first, sizeof first, "%f Hz %f dB\n", points[0].hz, points[0].dB);
  EXPECT_EQ(output.substr(0, output.find('\n') + 1), first);
}

TEST_F(MicCalibration, OfEquallyNearPointsTheEarlierWins) {
  const double grid = micCalibrationGridHz(30);
  ASSERT_EQ(read(lines({{grid + 100.0, 4.0}, {grid - 100.0, -4.0}})), MicCalReading::loaded);
  EXPECT_EQ(measurement_.mic_cal_dB[30], 4.0f);
  ASSERT_EQ(read(lines({{grid - 100.0, -4.0}, {grid + 100.0, 4.0}})), MicCalReading::loaded);
  EXPECT_EQ(measurement_.mic_cal_dB[30], -4.0f);
}

// Only the first character makes a comment; a line that is not two numbers
// is still a point, with 0 for what it lacks.
TEST_F(MicCalibration, LinesThatAreNotTwoNumbersStillGivePoints) {
  std::string output;
  ASSERT_EQ(read(" # not a comment\n1000,5\n30000 7 extra words\n", &output), MicCalReading::loaded);
  EXPECT_EQ(output,
            "Could not read line 0 in mic cal file!\n"
            "Could not read line 1 in mic cal file!\n"
            "30000.000000 Hz 7.000000 dB\n");
  EXPECT_EQ(measurement_.mic_cal_dB[0], 0.0f);   // 10 Hz: the point at 0 Hz
  EXPECT_EQ(measurement_.mic_cal_dB[45], 0.0f);  // about 3.3 kHz: 1000 Hz, 0 dB
  EXPECT_EQ(measurement_.mic_cal_dB[59], 7.0f);  // 20 kHz: 30000 Hz
}

TEST_F(MicCalibration, ReadsAtMost1023DataLines) {
  std::vector<Point> points;
  for (int i = 0; i < MIC_CAL_MAX_LINES; ++i) points.push_back({10.0 + 20.0 * i, 0.001 * i});
  ASSERT_EQ(read("# header\n" + lines(points)), MicCalReading::loaded);
  EXPECT_EQ(measurement_.mic_cal_loaded, 1);

  MeasurementSettings loaded = measurement_;
  points.push_back({1.0, 1.0});
  EXPECT_EQ(read(lines(points)), MicCalReading::tooManyLines);
  EXPECT_EQ(measurement_.mic_cal_loaded, 0);
  EXPECT_EQ(std::memcmp(measurement_.mic_cal_dB, loaded.mic_cal_dB, sizeof loaded.mic_cal_dB), 0);
}

// A folder is no file to read, as root too.
TEST_F(MicCalibration, AFileThatCannotBeOpenedOrReadUnloadsTheCurve) {
  const std::string folder = scratch_.path("folder.txt");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const struct {
    std::string path;
    const char* printed;
  } rows[] = {{scratch_.path("absent.txt"), "Error opening mic data file.\n"},
              {folder, "Error opening mic data file.\n"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    measurement_.mic_cal_loaded = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(readMicCalibration(row.path.c_str(), measurement_), MicCalReading::notOpened);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), row.printed);
    EXPECT_EQ(measurement_.mic_cal_loaded, 0);
    EXPECT_EQ(measurement_.mic_cal_on, 1);
    expectPreviousCurve();
  }
}

// A file from which no data line could be read is refused: the previous
// curve and both flags stay. One readable line among bad ones is a curve.
TEST_F(MicCalibration, AFileWithoutAReadableDataLineChangesNothing) {
  const MeasurementSettings before = measurement_;
  for (const char* text : {"", "# only\n\"comments\"\n", "junk\n\n1000,5\n # 20 1\n"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read(text), MicCalReading::noDataLine);
    EXPECT_EQ(std::memcmp(&measurement_, &before, sizeof before), 0);
  }
  EXPECT_EQ(read("junk\n100 4\n"), MicCalReading::loaded);
  EXPECT_EQ(measurement_.mic_cal_dB[0], 0.0f);   // 10 Hz: the junk line's point at 0 Hz
  EXPECT_EQ(measurement_.mic_cal_dB[59], 4.0f);  // 20 kHz: 100 Hz
}

// A FIFO would wait for a writer and /dev/zero never ends: each is refused
// at once as a file that cannot be opened.
TEST_F(MicCalibration, OnlyRegularFilesAreOpened) {
  for (const auto& special : testsupport::specialFiles()) {
    SCOPED_TRACE(special.label);
    const std::string path = scratch_.path(std::string(special.label) + ".txt");
    ASSERT_TRUE(testsupport::makeSpecialFile(path, special.kind));
    testing::internal::CaptureStdout();
    {
      const testsupport::HangGuard guard("reading " + path);
      EXPECT_EQ(readMicCalibration(path.c_str(), measurement_), MicCalReading::notOpened);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error opening mic data file.\n");
    EXPECT_EQ(measurement_.mic_cal_on, 1);
    expectPreviousCurve();
  }
}

// nan, an infinity or a number beyond the double range is no number read:
// the line is one that cannot be read, a point with 0 from that value on,
// and the curve holds only finite levels of the points that are left.
TEST_F(MicCalibration, ValuesThatAreNotFiniteNumbersAreNotRead) {
  const struct {
    const char* line;
    double pointHz;  // the point the line gives, at 0 dB
  } rows[] = {
      {"nan 3", 0.0},         {"-nan 3", 0.0},        {"inf 3", 0.0},       {"-infinity 3", 0.0},
      {"1e999 3", 0.0},       {"nan nan", 0.0},       {"1000 nan", 1000.0}, {"1000 -inf", 1000.0},
      {"1000 1e999", 1000.0}, {"1000 INF 7", 1000.0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    std::string output;
    ASSERT_EQ(read(std::string(row.line) + "\n10000 4\n", &output), MicCalReading::loaded);
    EXPECT_EQ(output, "Could not read line 0 in mic cal file!\n10000.000000 Hz 4.000000 dB\n");
    const std::vector<Point> points = {{row.pointHz, 0.0}, {10000.0, 4.0}};
    for (int j = 0; j < PROJECT_MIC_CAL_POINTS; ++j) {
      ASSERT_TRUE(std::isfinite(measurement_.mic_cal_dB[j])) << j;
      EXPECT_EQ(measurement_.mic_cal_dB[j],
                static_cast<float>(nearestInSortedList(points, micCalibrationGridHz(j))))
          << j;
    }
  }
  // Nothing but such lines: no line holds a frequency and a level.
  const MeasurementSettings before = measurement_;
  EXPECT_EQ(read("nan 3\n1000 inf\n"), MicCalReading::noDataLine);
  EXPECT_EQ(std::memcmp(&measurement_, &before, sizeof before), 0);
}

// Garbage and very long lines read as points without ever overrunning.
TEST_F(MicCalibration, SurvivesGarbageAndLongLines) {
  std::mt19937 random(110);
  std::string garbage(8192, '\0');
  for (char& c : garbage) c = static_cast<char>(random() & 0xff);
  const std::string longLine = std::string(5000, '9') + " " + std::string(5000, '1') + "\n";
  for (const std::string& text : {garbage, longLine, std::string("1e999 -1e999\nnan 3\n")}) {
    read(text);
    for (int j = 0; j < PROJECT_MIC_CAL_POINTS; ++j) EXPECT_FALSE(std::isinf(measurement_.mic_cal_dB[j]));
  }
}

}  // namespace
