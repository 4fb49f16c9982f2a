#include "mic_calibration.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/regular_file.h"
#include "numbers.h"

namespace {

struct Point {
  double hz = 0.0;
  double dB = 0.0;
};

bool isComment(const char* line) { return line[0] == '"' || line[0] == '#' || line[0] == ';'; }

// Parses a data line as "%lf %lf" into the point and says whether both
// numbers were read. A value that is not a finite number is not read, like
// text that is no number: the reading ends there and the rest stays 0.
bool readPoint(const char* line, Point& point) {
  double hz = 0.0, dB = 0.0;
  const int read = std::sscanf(line, "%lf %lf", &hz, &dB);
  if (read < 1 || !std::isfinite(hz)) return false;
  point.hz = hz;
  if (read < 2 || !std::isfinite(dB)) return false;
  point.dB = dB;
  return true;
}

// The next piece of a line as fgets takes it into `line`: up to its line
// feed and at most 999 bytes; false at the end of the bytes.
bool nextPiece(const char*& at, const char* end, char (&line)[1000]) {
  if (at == end) return false;
  size_t n = 0;
  while (at != end && n + 1 < sizeof line) {
    line[n++] = *at;
    if (*at++ == '\n') break;
  }
  line[n] = '\0';
  return true;
}

// The data lines of the bytes and how many of them gave two numbers; false
// when there are more than fit.
bool readPoints(const base_file_bytes& bytes, std::vector<Point>& points, int& readable) {
  char line[1000];
  readable = 0;
  const char* at = bytes.data;
  while (nextPiece(at, bytes.data + bytes.size, line)) {
    if (isComment(line)) continue;
    if (points.size() == MIC_CAL_MAX_LINES) return false;
    Point point;
    if (readPoint(line, point)) {
      std::printf("%lf Hz %lf dB\n", point.hz, point.dB);
      ++readable;
    } else {
      std::printf("Could not read line %d in mic cal file!\n", static_cast<int>(points.size()));
    }
    points.push_back(point);
  }
  return true;
}

// The level of the point nearest to the frequency; distances compare as
// floats and the earlier of equally near points wins.
float nearestLevel(const std::vector<Point>& points, float hz) {
  float best = 1e20f;
  double level = 0.0;
  for (const Point& point : points) {
    const float distance = projectfile::narrowToFloat(std::fabs(point.hz - static_cast<double>(hz)));
    if (distance < best) {
      best = distance;
      level = point.dB;
    }
  }
  return projectfile::narrowToFloat(level);
}

}  // namespace

float micCalibrationGridHz(int j) {
  return 10.0f * std::pow(2000.0f, static_cast<float>(j) / static_cast<float>(PROJECT_MIC_CAL_POINTS - 1));
}

MicCalReading readMicCalibration(const char* path, MeasurementSettings& measurement, std::string* refusal) {
  base_file_bytes bytes{};
  const base_file_read_result read =
      path ? base_regular_file_read(path, MIC_CAL_MAX_BYTES, &bytes) : BASE_FILE_READ_ABSENT;
  if (read != BASE_FILE_READ_OK) {
    measurement.mic_cal_loaded = 0;
    std::printf("Error opening mic data file.\n");
    if (refusal) {
      char reason[128];
      base_file_refusal_text(read, bytes.error, MIC_CAL_MAX_BYTES, reason, sizeof reason);
      *refusal = reason;
    }
    return MicCalReading::notOpened;
  }
  std::vector<Point> points;
  int readable = 0;
  const bool fits = readPoints(bytes, points, readable);
  base_file_bytes_free(&bytes);
  if (!fits) {
    measurement.mic_cal_loaded = 0;
    return MicCalReading::tooManyLines;
  }
  if (readable == 0) return MicCalReading::noDataLine;
  for (int j = 0; j < PROJECT_MIC_CAL_POINTS; ++j) {
    measurement.mic_cal_Hz[j] = micCalibrationGridHz(j);
    measurement.mic_cal_dB[j] = nearestLevel(points, measurement.mic_cal_Hz[j]);
  }
  measurement.mic_cal_loaded = 1;
  return MicCalReading::loaded;
}
