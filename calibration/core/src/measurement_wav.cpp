/*
 * Names a project's two WAVE files, writes such a file by way of a temporary one, and reads the
 * pair back into memory. The reader opens both files, checks their headers against the project's
 * settings and the byte limit, and only then reads samples, so a pair that does not fit costs no
 * sample memory. PendingWav expects open, then write, then close; a failed write is remembered and
 * makes close drop the temporary file, while success leaves the safe file open for a commit.
 */
#include "measurement_wav.h"

#include <unistd.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "base/regular_file.h"
#include "cal_setup.h"
#include "project_fitting.h"
#include "wave_read.h"

namespace {

bool supportedRate(float fs) { return fs == 44100.0f || fs == 48000.0f || fs == 96000.0f; }

// a x b x c, or false when it does not fit a size_t.
bool product(size_t a, size_t b, size_t c, size_t& out) {
  // Dividing the limit instead of multiplying finds an overflow before it happens. A zero factor
  // skips the division and gives 0.
  constexpr size_t most = std::numeric_limits<size_t>::max();
  if (a != 0 && b > most / a) return false;
  const size_t ab = a * b;
  if (ab != 0 && c > most / ab) return false;
  out = ab * c;
  return true;
}

// Both files of the pair, closed on every path.
struct OpenPair {
  WavFile* excitation = nullptr;
  WavFile* measurement = nullptr;
  WavFormat excitationFormat{};
  WavFormat measurementFormat{};
  ~OpenPair() {
    if (excitation) wav_close(excitation);
    if (measurement) wav_close(measurement);
  }
};

// "44100 Hz": a file's rate as its header holds it, the project's
// rounded (the opening takes only 44100, 48000 and 96000 Hz).
std::string hertz(double rate) {
  char text[48];
  std::snprintf(text, sizeof text, "%.0f Hz", rate);
  return text;
}

// Drops samples already read, so that an unusable pair carries only its reason, and returns the
// status for use in the caller's return statement.
WavPairStatus unusable(WavPair& pair, const std::string& problem) {
  pair.problem = problem;
  pair.excitation = {};
  pair.measurement = {};
  return WavPairStatus::unusable;
}

}  // namespace

ProjectFileNames projectFileNames(const std::string& projectPath) {
  ProjectFileNames names;
  const size_t slash = projectPath.rfind('/');
  // The directory is split off first so that a dot in it is not taken for an extension:
  // "/a.b/room.v2.prj" gives the directory "/a.b/" and the base "room.v2". A leading dot starts no
  // extension, so ".prj" stays whole.
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  names.dir = projectPath.substr(0, nameStart);
  const std::string fileName = projectPath.substr(nameStart);
  const size_t dot = fileName.rfind('.');
  names.base = dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
  names.excitation = names.dir + names.base + "_excitation.wav";
  names.measurement = names.dir + names.base + "_measurement.wav";
  return names;
}

std::string projectFilesRefusal(const std::string& projectPath, const ProjectFileNames& names) {
  for (const std::string* path : {&projectPath, &names.excitation, &names.measurement}) {
    // Each path is opened only to learn its kind and closed at once. Other failures to open pass
    // here, and an empty result means no refusal.
    const int fd = base_regular_file_open(path->c_str());
    if (fd == BASE_NOT_REGULAR_FILE) return *path + " is not a regular file.";
    if (fd >= 0) close(fd);
  }
  return {};
}

bool PendingWav::open(const std::string& target, float fs_Hz) {
  abort();
  failed_ = false;
  if (base_safe_file_open(&file_, target.c_str()) != 0) return false;
  WavFormat format{0, 1, fs_Hz, WAV_PCM_16, 16};
  wav_ = wav_open(file_.temp, 1, &format);
  if (!wav_) {
    base_safe_file_abort(&file_);
    return false;
  }
  return true;
}

bool PendingWav::write(const float* samples, int64_t frames) {
  // A short write counts as a failure, and the flag stays set until the next open, so later good
  // writes cannot hide it.
  if (!wav_ || wav_write_float(wav_, samples, frames) != frames) failed_ = true;
  return !failed_;
}

bool PendingWav::close() {
  if (!wav_) return false;
  const bool closed = wav_close(wav_) == 0;
  // Cleared whatever wav_close returned, so that a later abort does not close the handle twice.
  wav_ = nullptr;
  if (failed_ || !closed) {
    base_safe_file_abort(&file_);
    return false;
  }
  // The WAVE writer wrote the temporary file through a handle of its own;
  // the safe file's handle stays open for the commit to sync.
  return true;
}

void PendingWav::abort() {
  if (wav_) wav_close(wav_);
  wav_ = nullptr;
  base_safe_file_abort(&file_);
}

// The outcome is settled in a fixed order: stopped, damaged, missing, unusable, and then the
// sample reads, which can still end as stopped, unusable or damaged. Only damaged and unusable
// leave a text in pair.problem.
WavPairStatus readWavPair(const ProjectFileNames& names, const ProjectState& project, WavPair& pair,
                          const WavReadHooks* hooks, size_t maxBytes) {
  pair = WavPair{};
  OpenPair files;
  WavReadResult results[2] = {};
  int errors[2] = {};
  files.excitation =
      wav_open_read(names.excitation.c_str(), &files.excitationFormat, hooks, &results[0], &errors[0]);
  if (results[0] == WAV_READ_STOPPED) return WavPairStatus::stopped;
  files.measurement =
      wav_open_read(names.measurement.c_str(), &files.measurementFormat, hooks, &results[1], &errors[1]);
  if (results[1] == WAV_READ_STOPPED) return WavPairStatus::stopped;
  // A file that is there but refused makes the pair damaged, whatever became
  // of the other.
  const std::string* paths[2] = {&names.excitation, &names.measurement};
  for (int i = 0; i < 2; ++i) {
    if (results[i] == WAV_READ_OK || results[i] == WAV_READ_ABSENT) continue;
    pair.problem = waveRefusalText(*paths[i], results[i], errors[i], maxBytes);
    return WavPairStatus::damaged;
  }
  // Each result is OK or absent by now, so a null handle means a file that is not there.
  if (!files.excitation || !files.measurement) return WavPairStatus::missing;

  const WavFormat& excitation = files.excitationFormat;
  const WavFormat& measurement = files.measurementFormat;
  if (excitation.channels != 1 || measurement.channels != 1) return unusable(pair, "a file is not mono");
  const MeasurementSettings& m = project.measurement;
  // Another rate would change the project's rate and sweep length.
  for (const WavFile* file : {files.excitation, files.measurement})
    if (static_cast<float>(file->header.sample_rate) != m.sfreq_Hz) {
      const std::string which = file == files.excitation ? "the excitation's" : "the measurement's";
      return unusable(pair, which + " sample rate (" + hertz(file->header.sample_rate) +
                                ") is not the project's (" + hertz(m.sfreq_Hz) + ")");
    }
  if (!supportedRate(excitation.fs)) return unusable(pair, "the excitation's sample rate is not supported");
  if (excitation.frames < 1 || excitation.frames > std::numeric_limits<int32_t>::max())
    return unusable(pair, "the excitation's length is not supported");
  // The sweep is what the pad leaves of the excitation: 480000 frames at 48000 Hz last 10 s, and a
  // sweep_pad_s of 2 leaves 8 s.
  if (!sweepLengthAllowed(static_cast<float>(excitation.frames) / excitation.fs - m.sweep_pad_s))
    return unusable(pair, "the excitation's length gives a sweep the program cannot set");
  size_t samples = 0;
  // The counts are checked before the casts, as a negative one would turn into a huge size_t. With
  // 2 positions, 5 loudspeakers and 480000 excitation frames the measurement must hold exactly
  // 4800000 frames.
  if (m.nchan_mic < 1 || m.nchan_spk < 1 ||
      !product(static_cast<size_t>(m.nchan_mic), static_cast<size_t>(m.nchan_spk),
               static_cast<size_t>(excitation.frames), samples) ||
      static_cast<uint64_t>(measurement.frames) != samples)
    return unusable(pair, "the measurement does not hold one segment per position and loudspeaker");

  const auto frames = static_cast<int32_t>(excitation.frames);
  const float* anySweep = &m.sfreq_Hz;  // only its presence counts for the check
  const CalInitParams params = calInitParamsFor(m, project.main, project.dsp, anySweep, frames);
  if (cal_checkparams(&params) != CAL_OK)
    return unusable(pair, "the calibration library cannot take the excitation");
  const size_t excitationBytes = static_cast<size_t>(frames) * sizeof(float);
  // The excitation is held against the limit first, so the subtraction cannot wrap below zero; the
  // measurement may use what is left.
  if (excitationBytes > maxBytes ||
      wav_frames_within(&measurement, maxBytes - excitationBytes) < measurement.frames)
    return unusable(pair, waveRefusalText(names.measurement, WAV_READ_TOO_LARGE, 0, maxBytes));

  const struct {
    WavFile* file;
    int64_t frames;
    std::vector<float>* samples;
    const std::string* path;
  } reads[] = {{files.excitation, frames, &pair.excitation, &names.excitation},
               {files.measurement, measurement.frames, &pair.measurement, &names.measurement}};
  for (const auto& read : reads) {
    int error = 0;
    switch (readWaveSamples(read.file, 1, read.frames, *read.samples, hooks, &error)) {
      case WAV_READ_OK:
        continue;
      case WAV_READ_STOPPED:
        pair = WavPair{};
        return WavPairStatus::stopped;
      case WAV_READ_NO_MEMORY:
        return unusable(pair, "no memory for the measurement data");
      default:
        pair.problem = waveRefusalText(*read.path, WAV_READ_UNREADABLE, error, maxBytes);
        pair.excitation = {};
        pair.measurement = {};
        return WavPairStatus::damaged;
    }
  }
  // Set only after both reads, so that a pair that failed keeps the defaults here.
  pair.fs_Hz = excitation.fs;
  pair.frames = frames;
  return WavPairStatus::read;
}
