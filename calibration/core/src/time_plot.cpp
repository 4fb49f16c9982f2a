/*
 * Prepares the data behind the impulse response plots. A plot type becomes a window, the window
 * and project settings become processing options, and the loudspeaker selection becomes a list of
 * curves and bass sets. The remaining functions turn milliseconds into sample spans, thin long
 * curves to their peaks and place distortion markers. Loudspeakers are handled as 64-bit masks
 * with bit 0 for the first, and the functions share no state beyond their arguments.
 */
#include "time_plot.h"

#include <algorithm>
#include <cmath>

namespace {

// The range test comes before the shift, because shifting a 64-bit value by 64 or more, or by a
// negative count, is undefined.
bool hasBit(uint64_t mask, int32_t bit) { return bit >= 0 && bit < 64 && ((mask >> bit) & 1u) != 0; }

// The stored count comes from project data; clamping it keeps the per-speaker loops inside their
// arrays.
int32_t speakerCount(const MeasurementSettings& m) {
  return std::clamp<int32_t>(m.nchan_spk, 0, PROJECT_MAX_SPEAKERS);
}

int32_t selectedPreset(const NoiseSettings& noise) {
  return std::clamp<int32_t>(noise.auralization_select, 0, PROJECT_PRESETS - 1);
}

int64_t roundedSamples(double x) { return std::llround(x); }

}  // namespace

// For TIME_PLOT_VIEW everything comes from the time domain settings, where a large offset swaps in
// its own start, stop and range. The other types take microphone and window from the selected
// auralization preset and keep the default filter and offset fields.
TimePlotWindow timePlotWindow(int32_t type, const ProjectState& project) {
  TimePlotWindow w;
  if (type == TIME_PLOT_VIEW) {
    const TimeDomainSettings& td = project.time_domain;
    w.mic = td.mic;
    w.processed = true;
    w.largeOffset = td.large_ir_offset != 0;
    w.start_ms = w.largeOffset ? td.ir_lio_start_ms : td.ir_start_ms;
    w.stop_ms = w.largeOffset ? td.ir_lio_stop_ms : td.ir_stop_ms;
    w.yRange_dB = w.largeOffset ? td.ir_lio_y_range_dB : td.ir_y_range_dB;
    w.filter = static_cast<float>(td.ir_filter);
    w.filter_Hz = td.ir_filter_Hz;
    w.filter_oct = td.ir_filter_oct;
    return w;
  }

  const NoiseSettings& noise = project.noise;
  const int32_t s = selectedPreset(noise);
  const bool rightEar = type == TIME_PLOT_RIGHT_EAR || type == TIME_PLOT_RIGHT_EAR_RAW;
  const bool twoMics = noise.mic_R[s] != noise.mic_L[s];
  // The right ear window moves by the microphone delay only if the ears use different microphones.
  // With one shared microphone both ears keep the same window.
  const float shift_ms = rightEar && twoMics ? noise.mic_R_delay[s] : 0.0f;
  w.mic = rightEar ? noise.mic_R[s] : noise.mic_L[s];
  w.start_ms = noise.auralization_ir_start_ms + shift_ms;
  w.stop_ms = noise.auralization_ir_stop_ms + shift_ms;
  w.yRange_dB = project.time_domain.ir_y_range_dB;
  // The types other than the two processed ears give raw curves, for which timePlotOptions returns
  // 0.
  w.processed = type == TIME_PLOT_LEFT_EAR || type == TIME_PLOT_RIGHT_EAR;
  return w;
}

uint64_t speakerMaskOf(int32_t count) {
  if (count <= 0) return 0;
  // A count of 64 needs its own case, since the shift would be undefined. A count of 2 gives
  // binary 11.
  return count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
}

bool timePlotBassManaged(const ProjectState& project, const TimePlotWindow& window) {
  const uint64_t speakers = speakerMaskOf(speakerCount(project.measurement));
  // Bass management needs at least one selected loudspeaker that exists and is not a subwoofer.
  const uint64_t includedMains = project.main.spk_include & ~project.measurement.subs & speakers;
  return window.processed && !window.largeOffset && project.dsp.apply_bm != 0 && includedMains != 0;
}

int32_t timePlotOptions(const ProjectState& project, const TimePlotWindow& window) {
  if (!window.processed) return 0;
  const DspParams& mixer = project.dsp;
  int32_t options = 0;
  if (mixer.apply_trim) options |= CAL_PLOT_APPLY_TRIM;
  if (mixer.apply_eq) options |= CAL_PLOT_APPLY_EQ;
  if (mixer.apply_tc) options |= CAL_PLOT_APPLY_TONE;
  if (timePlotBassManaged(project, window)) options |= CAL_PLOT_APPLY_XO | CAL_PLOT_BASS_MGMT;
  // Not tied to bass management, so the crossover can also be set for a large offset window, where
  // timePlotBassManaged is false.
  if (project.main.apply_bm_xo) options |= CAL_PLOT_APPLY_XO | CAL_PLOT_PASS_CELLS;
  return options;
}

int32_t copyGroupOf(const MeasurementSettings& measurement, int32_t speaker) {
  // If a loudspeaker is in several groups, the lowest-numbered group wins.
  for (int32_t g = 0; g < PROJECT_CHANNEL_COPIES; ++g)
    if (hasBit(measurement.ch_cp[g], speaker)) return g;
  return -1;
}

// Writes at most one curve per loudspeaker and returns how many. Without bass management each
// included loudspeaker gets its own. With it, subwoofers are left out and a copy group shrinks to
// one curve at its source: if 0 and 1 form a group with source 0 and both are included, the result
// is one curve for 0 with mask 3.
int32_t timeCurvesOf(const ProjectState& project, bool bassManaged, TimeCurve curves[PROJECT_MAX_SPEAKERS]) {
  const MeasurementSettings& m = project.measurement;
  const int32_t speakers = speakerCount(m);
  const uint64_t included = project.main.spk_include & speakerMaskOf(speakers);
  int32_t count = 0;
  for (int32_t ch = 0; ch < speakers; ++ch) {
    if (bassManaged) {
      if (hasBit(m.subs, ch)) continue;
      const int32_t group = copyGroupOf(m, ch);
      if (group >= 0) {
        const uint64_t members = m.ch_cp[group] & included;
        // The source stands for the group as soon as any member is included, even if the source
        // itself is not.
        if (m.ch_cp_src[group] == ch && members != 0) curves[count++] = {ch, members, true};
        continue;
      }
    }
    if (hasBit(included, ch)) curves[count++] = {ch, uint64_t{1} << ch, false};
  }
  return count;
}

LoudspeakerKinds countLoudspeakerKinds(const MeasurementSettings& measurement, const DspParams& mixer) {
  LoudspeakerKinds kinds;
  const int32_t speakers = speakerCount(measurement);
  for (int32_t ch = 0; ch < speakers; ++ch) {
    const int32_t group = copyGroupOf(measurement, ch);
    // A copy is represented by its source, so a group adds one to the counts.
    if (group >= 0 && measurement.ch_cp_src[group] != ch) continue;
    if (hasBit(measurement.subs, ch)) {
      ++kinds.subs;
    } else if (mixer.spk_size[ch] != 0) {
      ++kinds.small;
    } else {
      ++kinds.large;
      if (ch <= 1) ++kinds.frontLarge;
    }
  }
  return kinds;
}

// Chooses which loudspeakers make up the bass curves. With subwoofers, they form setA, and setB
// may be added for the front pair. Without any, setA holds all loudspeakers if all are small,
// otherwise the large ones, and its level drops as their number grows.
BassCurveSets bassCurveSets(const ProjectState& project, int32_t librarySpeakers) {
  const MeasurementSettings& m = project.measurement;
  const DspParams& mixer = project.dsp;
  const LoudspeakerKinds kinds = countLoudspeakerKinds(m, mixer);
  const int32_t speakers = speakerCount(m);
  BassCurveSets sets;
  if (m.subs != 0) {
    sets.setA = m.subs;
    sets.level_dB = mixer.bass_gain_dB;
    // setB needs three or more loudspeakers besides the subwoofers, both front ones large, the
    // third small and a valid bm_xo_spk.
    if (librarySpeakers - kinds.subs >= 3 && kinds.frontLarge == 2 && mixer.spk_size[2] != 0 &&
        m.bm_xo_spk >= 0) {
      sets.setB = 0x3;
      sets.centre = m.bm_xo_spk;
    }
    return sets;
  }
  // Several loudspeakers carry the bass together; their level is evened
  // out (a set whose loudspeakers all are copies counts as one).
  auto evenedLevel = [&](int32_t count) {
    // One loudspeaker gives no correction, two about -4.5 dB and ten -15 dB. The max keeps log10
    // away from zero.
    return -15.0f * std::log10(static_cast<float>(std::max(count, 1))) + mixer.bass_gain_dB;
  };
  if (kinds.small >= speakers) {
    sets.setA = speakerMaskOf(speakers);
    sets.level_dB = evenedLevel(kinds.small);
    return sets;
  }
  for (int32_t ch = 0; ch < speakers; ++ch)
    if (mixer.spk_size[ch] == 0) sets.setA |= uint64_t{1} << ch;
  if (sets.setA != 0) sets.level_dB = evenedLevel(kinds.large);
  return sets;
}

int32_t timeCurveLength(float fs, float window_ms, int32_t limit) {
  // Computed in double and clamped as 64-bit before narrowing. 20 ms at 48000 Hz gives 960
  // samples.
  const int64_t samples = roundedSamples(static_cast<double>(fs) * window_ms / 1000.0);
  return static_cast<int32_t>(std::clamp<int64_t>(samples, 0, std::max(limit, 0)));
}

// Finds the stored samples for a window that may start before time zero, which lies at index
// preDelay. At 48000 Hz, a start of -500 ms, no trim and a preDelay of 48000 give first = 24000.
// The clamps keep the span inside the stored response.
SampleSpan largeOffsetSpan(float start_ms, float window_ms, float delayTrim_ms, float fs, int32_t preDelay,
                           int32_t storedLength, int32_t maxLength) {
  SampleSpan span;
  if (storedLength <= 0) return span;
  const int64_t first =
      roundedSamples((static_cast<double>(start_ms) - delayTrim_ms) * fs / 1000.0) + preDelay;
  span.first = static_cast<int32_t>(std::clamp<int64_t>(first, 0, storedLength - 1));
  span.length = timeCurveLength(fs, window_ms, std::min(storedLength - span.first, maxLength));
  return span;
}

// Leaves between 1000 and 1499 points of a long curve: 5500 samples give factor 5 and 1100 points,
// 2999 give factor 2 and 1499.
int32_t peakThinningFactor(int32_t length) { return length >= 2000 ? length / 1000 : 1; }

// Replaces each run of factor samples by its value of largest magnitude, sign included, so narrow
// peaks survive. It works in place, which is fine because point j is written after its run was
// read and later runs start further on. Samples after the last whole run are dropped.
int32_t thinToPeaks(float* curve, int32_t length, int32_t factor) {
  if (factor <= 1) return std::max(length, 0);
  const int32_t points = length / factor;
  for (int32_t j = 0; j < points; ++j) {
    float lowest = 0.0f, highest = 0.0f;
    for (int32_t i = j * factor; i < (j + 1) * factor; ++i) {
      lowest = std::min(lowest, curve[i]);
      highest = std::max(highest, curve[i]);
    }
    curve[j] = -lowest < highest ? highest : lowest;
  }
  return points;
}

// Resets both curves to -10 and sets single points to the marker value. The fundamental is at 0 ms
// and each harmonic lies before it by its delay. At 48000 Hz with factor 1 and a start of -10 ms,
// the origin is -480 and the fundamental falls on index 480. Marks outside the curve are skipped.
void drawDistortionMarkers(float* fundamental, float* harmonics, int32_t length, float fs, int32_t factor,
                           float start_ms, const float harmonicDelays_ms[CAL_HARMONICS], float yRange_dB) {
  std::fill(fundamental, fundamental + std::max(length, 0), -10.0f);
  std::fill(harmonics, harmonics + std::max(length, 0), -10.0f);
  const double perMs = static_cast<double>(fs) / 1000.0 / std::max(factor, 1);
  const int64_t origin = static_cast<int64_t>(std::trunc(start_ms * perMs));
  // Half the full amplitude of the range, on the negative side: -0.5 for 0 dB, -0.005 for -40 dB.
  const float marker = -0.5f * std::pow(10.0f, yRange_dB / 20.0f);
  auto mark = [&](float* curve, double t_ms) {
    const int64_t position = static_cast<int64_t>(std::trunc(t_ms * perMs)) - origin;
    if (position >= 0 && position < length) curve[position] = marker;
  };
  mark(fundamental, 0.0);
  for (int h = 0; h < CAL_HARMONICS; ++h) mark(harmonics, -static_cast<double>(harmonicDelays_ms[h]));
}
