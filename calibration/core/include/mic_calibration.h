#pragma once
// Microphone calibration files: text lines of a frequency (Hz) and a level
// (dB), resampled by nearest neighbour onto the project's grid of 60
// frequencies, 10 Hz to 20 kHz in equal logarithmic steps.
//
// Lines are read in pieces of at most 999 characters. A line whose first
// character is '"', '#' or ';' is a comment; every other line, an empty one
// included, is a data line parsed as "%lf %lf": a line without two numbers
// still gives a point, with 0 for what it lacks; a value that is not a
// finite number (nan, inf, 1e999) counts as not read, and so does what
// follows it. At most 1023 data lines.

#include <string>

#include "project_state.h"

enum {
  MIC_CAL_MAX_LINES = 1023,
  // The largest file read: twice what the most data lines of the longest
  // pieces hold.
  MIC_CAL_MAX_BYTES = 2 << 20
};

// Grid frequency j (0..59): 10 * 2000^(j/59) Hz, computed in float.
float micCalibrationGridHz(int j);

enum class MicCalReading {
  loaded,        // the curve was stored and mic_cal_loaded is 1
  notOpened,     // not opened, not read, or too large; mic_cal_loaded 0
  tooManyLines,  // more than 1023 data lines; mic_cal_loaded 0
  noDataLine,    // no line gave two numbers; nothing changed
};

// Reads the file into `measurement`. When the file was read to its end and
// at least one data line gave two numbers, mic_cal_Hz gets the grid,
// mic_cal_dB the level of the point nearest to each grid frequency (of
// equally near points the earlier one) and mic_cal_loaded 1. A file that
// cannot be opened or read, is not a regular file (a FIFO or a device is
// refused without waiting), or has more than 1023 data lines, sets
// mic_cal_loaded to 0 and changes nothing else; a file without a readable
// data line changes nothing. mic_cal_on is never touched. The file is read
// once, from the regular file opened, and one over MIC_CAL_MAX_BYTES is
// refused by its size; `refusal` (when not null) then gets why, in the
// words of base_file_refusal_text ("is too large (over 2 MB)"). Writes each
// point read, or "Could not read line %d in mic cal file!", and "Error
// opening mic data file." on standard output.
MicCalReading readMicCalibration(const char* path, MeasurementSettings& measurement,
                                 std::string* refusal = nullptr);
