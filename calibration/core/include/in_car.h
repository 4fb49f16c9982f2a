#pragma once
// Arithmetic and text rules of the in-car tuning page that need no
// framework: the volume scale, the time display, values received over OSC,
// the names of data-folder files, the memory a road-noise signal may take
// and the chunks of a dsp_params transmission.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// ==== Volume: the page's step 0..100 as an output gain in dB
// 0 (and below) -120 dB; 1..20 from -80 to -40 dB; 21..100 from -39.5 to 0 dB;
// above 100 as 100.
float inCarVolumeDb(int step);

// ==== Time display
// Whole seconds (rounded half away from zero) of the playback signal.
struct InCarTimes {
  int position = 0;
  int loopStart = 0;
  int length = 10;
  int loopEnd = 10;
};
// Without frames, or without a usable sample rate, the times of an empty
// signal (0, 0, 10, 10).
InCarTimes inCarTimes(int64_t frames, int64_t position, int64_t loopStart, int64_t loopEnd,
                      double sampleRateHz);
// "m:ss", as "%d:%02d" of t / 60 and t % 60.
std::string inCarClockText(int seconds);
// Elapsed time since the loop start and remaining time to the loop end:
// "1:02   /   -2:24".
std::string inCarPositionText(const InCarTimes& times);

// ==== Values received as OSC floats
// Truncated toward zero; NaN gives 0 and values beyond the int range are
// clamped to it.
int oscFloatToInt(float value);

// ==== Data-folder names
// What a list shows for an empty name.
extern const char* const kUnnamedItem;
// The name part of a file name without its extension: the text after the
// first space (empty without a space).
std::string dataFileNamePart(const std::string& baseName);
// The song list's text of a name part: up to the first "=".
std::string songItemText(const std::string& namePart);
// `text`, or kUnnamedItem when it is empty.
std::string listedName(const std::string& text);

// ==== Road noise
// The most memory a road noise's samples take (floats), 2048 MB: a stereo
// pair per speed, and eight minutes of eleven speeds (0 to 200 km/h, 22
// channels) at 48 kHz take 2027 MB. A longer file is cut.
constexpr size_t kRoadNoiseMaxBytes = size_t{2} << 30;
static_assert(kRoadNoiseMaxBytes / sizeof(float) <= INT32_MAX, "the frames loaded fit an int");

// ==== dsp_params transmission
enum { kDspParamsReadsPerChunk = 100, kDspParamsReadSize = 64 };
// One chunk: 100 reads of the fgets kind of at most 63 characters each (a
// read stops after a line end, which stays in the text), appended to
// `chunk`. True when a read found the end of the file or an error.
bool readDspParamsChunk(FILE* file, std::string& chunk);
// Each byte taken as a Latin-1 character, in UTF-8.
std::string latin1ToUtf8(const std::string& bytes);
