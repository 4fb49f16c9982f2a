/*
 * Turns volume steps into decibels and sample positions into clock texts, and converts names,
 * numbers and text encodings. inCarTimes rounds each position to whole seconds first, and
 * inCarPositionText subtracts those rounded values, so elapsed and remaining time add up to the
 * displayed loop length. No function keeps state between calls, but readDspParamsChunk advances
 * the caller's file.
 */
#include "in_car.h"

#include <cmath>
#include <limits>

float inCarVolumeDb(int step) {
  if (step <= 0) return -120.0f;
  if (step > 100) step = 100;
  // Two straight lines meet at step 20: step 1 gives -80 dB, step 20 gives -40 dB, step 60 gives
  // -20 dB and step 100 gives 0 dB.
  if (step <= 20) return -80.0f + 40.0f * static_cast<float>(step - 1) / 19.0f;
  const float fraction = static_cast<float>(step - 20) / 80.0f;
  return static_cast<float>(-40.0 + 40.0 * static_cast<double>(fraction));
}

namespace {

int wholeSeconds(int64_t samples, double sampleRateHz) {
  return static_cast<int>(std::lround(static_cast<double>(samples) / sampleRateHz));
}

}  // namespace

InCarTimes inCarTimes(int64_t frames, int64_t position, int64_t loopStart, int64_t loopEnd,
                      double sampleRateHz) {
  InCarTimes times;
  // The negated comparison also catches a NaN rate, which "<= 0.0" would let through.
  if (frames <= 0 || !(sampleRateHz > 0.0)) return times;
  times.position = wholeSeconds(position, sampleRateHz);
  times.loopStart = wholeSeconds(loopStart, sampleRateHz);
  times.length = wholeSeconds(frames, sampleRateHz);
  times.loopEnd = wholeSeconds(loopEnd, sampleRateHz);
  return times;
}

std::string inCarClockText(int seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
  return text;
}

// The minus sign is fixed text: position 75 in a loop from 10 to 200 gives "1:05   /   -2:05".
std::string inCarPositionText(const InCarTimes& times) {
  const int elapsed = times.position - times.loopStart;
  const int remaining = times.loopEnd - times.position;
  char text[64];
  std::snprintf(text, sizeof text, "%d:%02d   /   -%d:%02d", elapsed / 60, elapsed % 60, remaining / 60,
                remaining % 60);
  return text;
}

int oscFloatToInt(float value) {
  if (std::isnan(value)) return 0;
  // Compared as double, which holds the int limits exactly; a float does not hold the largest int,
  // and casting a value out of range is undefined. Within range the fraction is cut, so -2.7 gives
  // -2.
  const double v = value;
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

const char* const kUnnamedItem = "(unnamed)";

std::string dataFileNamePart(const std::string& baseName) {
  const size_t space = baseName.find(' ');
  return space == std::string::npos ? std::string() : baseName.substr(space + 1);
}

// Without a '=' find gives npos, and substr then returns the whole text.
std::string songItemText(const std::string& namePart) { return namePart.substr(0, namePart.find('=')); }

std::string listedName(const std::string& text) { return text.empty() ? kUnnamedItem : text; }

bool readDspParamsChunk(FILE* file, std::string& chunk) {
  bool exhausted = false;
  char line[kDspParamsReadSize];
  for (int read = 0; read < kDspParamsReadsPerChunk; ++read) {
    if (std::fgets(line, sizeof line, file) == nullptr) {
      exhausted = true;
      // Later reads of this chunk may fail too, without harm. A file that ends exactly with a
      // chunk is reported as exhausted by the next call.
      continue;
    }
    chunk += line;
  }
  return exhausted;
}

std::string latin1ToUtf8(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text += c;
    } else {
      // A byte from 0x80 up becomes two: 0xE9 gives 0xC3 0xA9.
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}
