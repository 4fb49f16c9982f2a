#pragma once
// The two WAVE files beside a measurement project: base + "_excitation.wav"
// (one segment of the excitation) and base + "_measurement.wav" (every
// recorded segment, position major), both mono 16-bit PCM at the
// calibration library's rate. Written by the save rule (a temporary file
// beside the target, renamed over it only at commit); read back only when
// they fit the project.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "base/safe_file.h"
#include "project_state.h"
#include "wav.h"

// The names a project path gives: the folder (ending with "/", empty for a
// bare name), the base (the file name without its extension) and the two
// WAVE paths beside it.
struct ProjectFileNames {
  std::string dir;
  std::string base;
  std::string excitation;
  std::string measurement;
};
ProjectFileNames projectFileNames(const std::string& projectPath);

// Why the project's files cannot be opened, or empty: the project and each
// WAVE file that is there must be a regular file (links are followed), as
// opening a FIFO waits for a writer and a device such as /dev/zero has no
// end. A file that is not there is left to the readers.
std::string projectFilesRefusal(const std::string& projectPath, const ProjectFileNames& names);

// A mono 16-bit WAVE file on its way to its target. Destroying it before
// its file was committed removes the temporary file and leaves the target as
// it was.
class PendingWav {
 public:
  PendingWav() = default;
  ~PendingWav() { abort(); }
  PendingWav(const PendingWav&) = delete;
  PendingWav& operator=(const PendingWav&) = delete;

  // Creates the temporary file beside `target` with a WAVE header for fs_Hz.
  bool open(const std::string& target, float fs_Hz);
  // True when every frame was written.
  bool write(const float* samples, int64_t frames);
  // Closes the WAVE file (header rewritten): its safe file then waits for a
  // commit, alone or with the project's other files. False, with the
  // temporary file removed, when anything failed.
  bool close();
  base_safe_file* safeFile() { return &file_; }
  void abort();

 private:
  base_safe_file file_{};
  WavFile* wav_ = nullptr;
  bool failed_ = false;
};

enum class WavPairStatus {
  read,      // both files read into the buffers
  missing,   // at least one file is not there, and neither is damaged
  damaged,   // a file is there but cannot be read as a WAVE file
  unusable,  // both open, but they do not fit the project, the bound or the memory
  stopped,   // the hooks stopped the reading
};

// The most memory the pair's samples take (floats), 2048 MB: the largest
// pair a project holds, 32 positions x 16 loudspeakers x (a 6 s sweep and
// a 4 s pad) at 96 kHz, takes 1970 MB.
constexpr size_t kWavPairMaxBytes = size_t{2} << 30;

struct WavPair {
  std::vector<float> excitation;   // frames samples
  std::vector<float> measurement;  // nchan_mic x nchan_spk x frames samples
  float fs_Hz = 0.0f;              // the excitation's rate
  int32_t frames = 0;              // N: one segment
  // Why the pair is damaged or unusable, without a full stop; it begins
  // with the file's path when it is about one file ("<path> is an
  // unsupported or damaged WAVE file", waveRefusalText).
  std::string problem;
};

// Reads the pair when both files are mono at the project's rate (sfreq_Hz),
// which is 44100, 48000 or 96000 Hz, the excitation's length less the
// project's pad is a sweep length the Measurement page can set, the
// measurement holds exactly nchan_mic x N x nchan_spk samples, the
// calibration library would take a segment of N samples with the project's
// pad (cal_checkparams), the samples take at most maxBytes and the buffers
// can be had; sizes are computed in size_t. A pair at another rate is
// unusable, its problem naming both rates in whole hertz. A file that is
// there but that the WAVE reader refuses makes the pair damaged, whether or
// not the other file is there. The files are walked and read following
// hooks (may be null), and nothing is allocated before the checks.
WavPairStatus readWavPair(const ProjectFileNames& names, const ProjectState& project, WavPair& pair,
                          const WavReadHooks* hooks = nullptr, size_t maxBytes = kWavPairMaxBytes);
