/*
 * Builds a synthetic impulse response from each loudspeaker to each microphone position in a
 * shoebox room, together with the true delay, level and polarity of the direct path. buildScene
 * picks one delay shared by the whole scene, then has response sum the direct sound, wall
 * reflections, early impulses and a decaying noise tail for each pair. A single seeded generator
 * runs through the pairs in loop order, so reordering positions or loudspeakers changes the noise
 * they get. placeScene then loads the finished responses into a Room.
 */
#include "sim/room_scene.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "fractional_delay.h"
#include "kv_biquad.h"
#include "sim/room.h"

namespace sim {
namespace {

constexpr int kFilterWarmUpFrames = 4096;
constexpr double kSubwooferRingMs = 60.0;  // room left after a subwoofer's response for its low-pass

double distance(const RoomPoint& a, const RoomPoint& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Amplitude rather than power decibels: 20 dB gives 10, and -6 dB gives about 0.5.
double dbToGain(double db) { return std::pow(10.0, db / 20.0); }

// The six first-order image sources of a point in the shoebox room.
std::array<RoomPoint, 6> images(const RoomPoint& p, const RoomPoint& size) {
  // The wall at 0 mirrors x to -x and the wall at size.x mirrors it to 2 * size.x - x: in a 5 m
  // room, x = 1 gives -1 and 9.
  return {{{-p.x, p.y, p.z},
           {2.0 * size.x - p.x, p.y, p.z},
           {p.x, -p.y, p.z},
           {p.x, 2.0 * size.y - p.y, p.z},
           {p.x, p.y, -p.z},
           {p.x, p.y, 2.0 * size.z - p.z}}};
}

// Fourth-order Linkwitz-Riley sections (two second-order Butterworth
// sections in cascade): S. H. Linkwitz, "Active crossover networks for
// noncoincident drivers", J. Audio Eng. Soc. 24(1), 1976.
struct Lr4 {
  // Both sections share the coefficients, but each needs its own state because it filters a
  // different signal.
  BiquadCoeffs coeffs{};
  BiquadState first{};
  BiquadState second{};

  void run(std::vector<float>& x) {
    kv_biquad_run(&coeffs, &first, x.data(), x.data(), static_cast<int>(x.size()));
    kv_biquad_run(&coeffs, &second, x.data(), x.data(), static_cast<int>(x.size()));
  }
};

Lr4 lowPass(double fc_hz, double fs_hz) {
  Lr4 f;
  kv_biquad_lp_butter(&f.coeffs, static_cast<float>(fc_hz), static_cast<float>(fs_hz));
  return f;
}

Lr4 highPass(double fc_hz, double fs_hz) {
  Lr4 f;
  kv_biquad_hp_butter(&f.coeffs, static_cast<float>(fc_hz), static_cast<float>(fs_hz));
  return f;
}

// Gaussian noise limited to band b of the tail, past the filters' start.
std::vector<float> bandNoise(int band, size_t length, double fs, std::mt19937& random) {
  std::normal_distribution<float> gaussian;
  // The extra frames also draw from the shared generator, so changing the warm-up length changes
  // the noise that follows.
  std::vector<float> x(length + kFilterWarmUpFrames);
  for (float& v : x) v = gaussian(random);
  // Band b lies between edges b - 1 and b. The lowest band gets no high-pass and the highest no
  // low-pass, so together they cover the full spectrum.
  if (band > 0) highPass(kRoomBandEdgesHz[static_cast<size_t>(band - 1)], fs).run(x);
  if (band < kRoomBands - 1) lowPass(kRoomBandEdgesHz[static_cast<size_t>(band)], fs).run(x);
  x.erase(x.begin(), x.begin() + kFilterWarmUpFrames);
  return x;
}

// The tail's noise, each band decaying 60 dB in its RT60, of RMS `gain` at onset.
std::vector<float> tail(const RoomScene& scene, double gain, std::mt19937& random) {
  const double fs = scene.sample_rate;
  // The slowest band sets the length; quicker bands simply go on decaying past 60 dB within it.
  const float longest = *std::max_element(scene.rt60_ms.begin(), scene.rt60_ms.end());
  const auto length = static_cast<size_t>(std::ceil(longest / 1000.0 * fs));
  std::vector<float> sum(length, 0.0f);
  for (int b = 0; b < kRoomBands; ++b) {
    const std::vector<float> noise = bandNoise(b, length, fs, random);
    // 60 dB is a factor of 10^-3 in amplitude, spread over the RT60 in frames: 500 ms at 48 kHz is
    // 24000 frames, so each is scaled by about 0.99971.
    const double perFrame = std::pow(10.0, -3.0 / (scene.rt60_ms[static_cast<size_t>(b)] / 1000.0 * fs));
    double envelope = gain;
    for (size_t i = 0; i < length; ++i, envelope *= perFrame)
      sum[i] += static_cast<float>(envelope * noise[i]);
  }
  return sum;
}

// The delay every path gets beyond its distance: the scene's, or more so that
// the earliest early impulse still falls a sinc's width after the feed.
double sceneDelayMs(const RoomScene& scene) {
  if (scene.early_impulses_ms.empty()) return scene.delay_ms;
  double nearest = INFINITY;
  for (const RoomPoint& p : scene.positions)
    for (const SceneLoudspeaker& s : scene.loudspeakers) nearest = std::min(nearest, distance(p, s.position));
  // Early impulses are given as time before the direct sound, so the largest value arrives first.
  const double earliest = *std::max_element(scene.early_impulses_ms.begin(), scene.early_impulses_ms.end());
  // An impulse 12 ms early with 5 ms of flight from the nearest loudspeaker needs 7 ms plus the
  // sinc's half width. Without positions or loudspeakers this is minus infinity, and the scene's
  // own delay wins.
  const double needed =
      earliest + 1000.0 * kInterpolationHalfWidth / scene.sample_rate - 1000.0 * nearest / kSpeedOfSoundMps;
  return std::max(scene.delay_ms, needed);
}

std::vector<float> response(const RoomScene& scene, const RoomPoint& microphone, const SceneLoudspeaker& s,
                            double delayMs, std::mt19937& random, PathTruth& truth) {
  const double fs = scene.sample_rate;
  const double polarity = s.inverted ? -1.0 : 1.0;
  const double sensitivity = dbToGain(s.sensitivity_db);
  // The floor of 1 cm keeps 1 / r finite when microphone and loudspeaker coincide.
  const double r = std::max(distance(microphone, s.position), 0.01);
  // The level leaves out the sign, which is reported separately. At 2 m and 0 dB sensitivity it is
  // about -6 dB.
  truth = {delayMs + 1000.0 * r / kSpeedOfSoundMps, 20.0 * std::log10(sensitivity / r), s.inverted};
  const double directFrames = truth.delay_ms * fs / 1000.0;
  const double direct = polarity * sensitivity / r;

  std::vector<float> taps;
  addPath(taps, directFrames, static_cast<float>(direct));

  std::array<double, 6> imageDistances{};
  const auto sources = images(s.position, scene.size);
  for (size_t k = 0; k < sources.size(); ++k) imageDistances[k] = distance(microphone, sources[k]);
  // Sorting makes scene.reflections count the earliest arrivals: 2 keeps the two nearest images,
  // whichever walls they belong to.
  std::sort(imageDistances.begin(), imageDistances.end());
  for (int k = 0; k < std::clamp(scene.reflections, 0, 6); ++k) {
    const double ri = imageDistances[static_cast<size_t>(k)];
    addPath(taps, (delayMs + 1000.0 * ri / kSpeedOfSoundMps) * fs / 1000.0,
            static_cast<float>(polarity * scene.wall_reflection * sensitivity / ri));
  }

  for (float ms : scene.early_impulses_ms)
    addPath(taps, directFrames - ms * fs / 1000.0,
            static_cast<float>(direct * dbToGain(scene.early_impulse_db)));

  // The level follows the direct sound's magnitude, and a fresh tail is drawn per call, so no two
  // pairs share noise.
  const std::vector<float> decay = tail(scene, std::fabs(direct) * dbToGain(scene.tail_db), random);
  const auto onset = static_cast<size_t>(std::lround(directFrames + scene.tail_onset_ms * fs / 1000.0));
  // Only ever lengthens, because earlier paths may already reach beyond the end of the tail.
  if (taps.size() < onset + decay.size()) taps.resize(onset + decay.size(), 0.0f);
  for (size_t i = 0; i < decay.size(); ++i) taps[onset + i] += decay[i];

  if (s.subwoofer) {
    // The zeros must be added before filtering, which works in place and would otherwise cut off
    // the filter's ringing. At 48 kHz they are 2880 frames.
    taps.resize(taps.size() + static_cast<size_t>(kSubwooferRingMs * fs / 1000.0), 0.0f);
    lowPass(scene.subwoofer_lowpass_hz, fs).run(taps);
  }
  return taps;
}

}  // namespace

// The shared scene delay cancels in the difference, and two inverted paths count as not inverted
// relative to each other. Indexes out of range throw from at().
PathTruth SceneTruth::relative(int position, int loudspeaker, int reference_position,
                               int reference_loudspeaker) const {
  const PathTruth& p = paths.at(static_cast<size_t>(position)).at(static_cast<size_t>(loudspeaker));
  const PathTruth& ref =
      paths.at(static_cast<size_t>(reference_position)).at(static_cast<size_t>(reference_loudspeaker));
  return {p.delay_ms - ref.delay_ms, p.gain_db - ref.gain_db, p.inverted != ref.inverted};
}

SceneResponses buildScene(const RoomScene& scene) {
  SceneResponses result;
  for (const SceneLoudspeaker& s : scene.loudspeakers) result.outputs.push_back(s.output);
  result.truth.rt60_ms = scene.rt60_ms;
  result.truth.delay_ms = sceneDelayMs(scene);
  std::mt19937 random(scene.seed);
  for (const RoomPoint& microphone : scene.positions) {
    std::vector<std::vector<float>>& taps = result.taps.emplace_back();
    // Sized up front because response fills the entries in place by reference.
    std::vector<PathTruth>& truth = result.truth.paths.emplace_back(scene.loudspeakers.size());
    for (size_t s = 0; s < scene.loudspeakers.size(); ++s)
      taps.push_back(
          response(scene, microphone, scene.loudspeakers[s], result.truth.delay_ms, random, truth[s]));
  }
  return result;
}

// Takes the microphone index as the room's device number, and relies on taps[d] having the same
// order as outputs, as buildScene leaves it.
void placeScene(Room& room, const SceneResponses& responses) {
  for (size_t d = 0; d < responses.taps.size(); ++d)
    for (size_t s = 0; s < responses.outputs.size(); ++s)
      room.setResponse(static_cast<int>(d), responses.outputs[s], 0, responses.taps[d][s]);
}

}  // namespace sim
