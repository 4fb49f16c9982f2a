/*
 * Computes the curves of the distortion plot for one loudspeaker and one microphone.
 * computeDistortion sets the shared frequency axis, plots the fundamental and its impulse
 * response, then plots each harmonic and, depending on the type, relates it to the fundamental and
 * to an audibility threshold. A sum of the harmonics and a noise curve may follow. Values stay in
 * linear power until all ratios and sums are done, and only then become decibels. The helpers
 * before it find the nearest table frequency, squeeze a time signal onto the frequency axis and
 * add up harmonics.
 */
#include "distortion_curves.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "project_bits.h"

// Entry 0 is the fundamental and entry n is harmonic n + 1, so the harmonic with loop index j
// takes entry j + 1.
const char* const kDistortionCurveNames[DISTORTION_HARMONICS_MAX + 1] = {
    "Fundamental",           "Harmonic Distortion 2", "Harmonic Distortion 3", "Harmonic Distortion 4",
    "Harmonic Distortion 5", "Harmonic Distortion 6", "Harmonic Distortion 7"};

// The position is the stored type number. computeDistortion tests these numbers directly, so a new
// order here would need new tests there.
const char* const kDistortionTypeNames[DISTORTION_TYPES] = {
    "Spectra and Impulse Response", "Harmonic Distortion", "Simultaneous Distortion",
    "Perceptual Harmonic Distortion", "Perceptual Simultaneous Distortion"};

// Column i belongs to column i of the threshold steps, so both tables must change together.
const float kHarmonicThresholdFreqHz[HARMONIC_THRESHOLD_POINTS] = {
    20,   21,   23,   24,   26,   28,   29,   31,   33,   36,   38,   40,   43,   46,    49,    52,   56,
    59,   63,   67,   72,   77,   82,   87,   93,   99,   106,  112,  120,  128,  136,   145,   155,  165,
    176,  188,  200,  213,  227,  242,  258,  275,  294,  313,  334,  356,  379,  404,   431,   460,  490,
    522,  557,  594,  633,  675,  719,  767,  817,  871,  929,  990,  1056, 1125, 1200,  1279,  1363, 1453,
    1549, 1652, 1761, 1877, 2001, 2133, 2274, 2425, 2585, 2756, 2938, 3132, 3338, 3559,  3794,  4045, 4312,
    4597, 4900, 5224, 5569, 5937, 6329, 6748, 7193, 7669, 8175, 8715, 9291, 9905, 10559, 11256, 12000};

// Per harmonic 2 to 7: the threshold at each table frequency is -n x 7 / 26 dB.
const uint8_t kHarmonicThresholdSteps[DISTORTION_HARMONICS_MAX][HARMONIC_THRESHOLD_POINTS] = {
    {7,  8,  8,  8,  9,  9,  10, 11, 11, 12, 12, 13, 14, 14, 15, 16, 17, 17, 18, 19, 20, 21, 22, 23, 24, 25,
     25, 26, 27, 28, 29, 30, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 41, 42, 43, 44, 45, 46, 47, 48, 48, 49,
     50, 50, 51, 52, 52, 53, 54, 54, 55, 55, 56, 56, 57, 57, 57, 58, 58, 59, 59, 59, 60, 60, 60, 60, 61, 61,
     61, 61, 61, 62, 62, 62, 62, 62, 62, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 64},
    {14, 15, 15, 16, 17,  18,  19,  20,  21,  22,  23,  24,  26,  27,  28,  29,  31, 32, 33, 35, 36,
     38, 39, 41, 42, 44,  45,  47,  49,  50,  52,  53,  55,  57,  58,  60,  61,  63, 64, 66, 67, 69,
     70, 71, 73, 74, 75,  76,  78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  87, 88, 89, 90, 90,
     91, 92, 92, 93, 93,  94,  94,  95,  95,  96,  96,  96,  97,  97,  97,  98,  98, 98, 98, 99, 99,
     99, 99, 99, 99, 100, 100, 100, 100, 100, 100, 100, 101, 101, 101, 101, 101, 101},
    {20,  21,  22,  23,  25,  26,  27,  29,  30,  32,  33,  35,  36,  38,  39,  41,  43,  45,  47,  48,  50,
     52,  54,  56,  58,  60,  62,  64,  66,  68,  70,  72,  74,  76,  78,  79,  81,  83,  85,  87,  88,  90,
     92,  93,  95,  97,  98,  99,  101, 102, 103, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116,
     116, 117, 118, 118, 119, 119, 120, 120, 121, 121, 122, 122, 123, 123, 123, 124, 124, 124, 125, 125, 125,
     125, 125, 126, 126, 126, 126, 126, 127, 127, 127, 127, 127, 127, 127, 127, 127, 128},
    {26,  27,  29,  30,  32,  33,  35,  37,  38,  40,  42,  44,  46,  48,  50,  52,  54,  56,  58,  60,  62,
     65,  67,  69,  71,  74,  76,  78,  80,  83,  85,  87,  89,  92,  94,  96,  98,  100, 102, 104, 106, 108,
     109, 111, 113, 115, 116, 118, 119, 121, 122, 124, 125, 126, 127, 129, 130, 131, 132, 133, 134, 134, 135,
     136, 137, 138, 138, 139, 139, 140, 141, 141, 142, 142, 143, 143, 143, 144, 144, 144, 145, 145, 145, 146,
     146, 146, 146, 146, 147, 147, 147, 147, 147, 147, 148, 148, 148, 148, 148, 148, 148},
    {31,  33,  35,  36,  38,  40,  42,  44,  46,  48,  50,  52,  54,  56,  59,  61,  63,  66,  68,  71,  73,
     76,  78,  81,  83,  86,  88,  90,  93,  95,  98,  100, 103, 105, 107, 110, 112, 114, 116, 118, 120, 122,
     124, 126, 128, 130, 132, 133, 135, 136, 138, 139, 141, 142, 143, 144, 146, 147, 148, 149, 150, 151, 152,
     152, 153, 154, 155, 155, 156, 157, 157, 158, 158, 159, 159, 160, 160, 160, 161, 161, 161, 162, 162, 162,
     163, 163, 163, 163, 163, 164, 164, 164, 164, 164, 164, 165, 165, 165, 165, 165, 165},
    {37,  38,  40,  42,  44,  46,  48,  51,  53,  55,  57,  60,  62,  65,  67,  70,  72,  75,  77,  80,  83,
     85,  88,  91,  93,  96,  99,  101, 104, 107, 109, 112, 114, 117, 119, 122, 124, 126, 129, 131, 133, 135,
     137, 139, 141, 143, 145, 146, 148, 150, 151, 153, 154, 156, 157, 158, 159, 160, 162, 163, 164, 165, 165,
     166, 167, 168, 169, 169, 170, 171, 171, 172, 172, 173, 173, 174, 174, 175, 175, 175, 176, 176, 176, 176,
     177, 177, 177, 177, 178, 178, 178, 178, 178, 179, 179, 179, 179, 179, 179, 179, 179}};

int32_t distortionHarmonics(int32_t stored) {
  return std::clamp<int32_t>(stored, 0, DISTORTION_HARMONICS_MAX);
}

// The strict comparison gives a tie to the lower index. A frequency outside the table gets the
// nearer end, and a count of 0 or a NaN gives index 0.
int32_t nearestFrequency(const float* frequencies, int32_t count, float f) {
  int32_t nearest = 0;
  for (int32_t i = 1; i < count; ++i)
    if (std::fabs(frequencies[i] - f) < std::fabs(frequencies[nearest] - f)) nearest = i;
  return nearest;
}

float harmonicThresholdDb(int32_t k, float f_Hz) {
  // Harmonic 2 uses row 0 and harmonic 7 row 5; a number outside that range takes the nearest row.
  const int32_t row = std::clamp<int32_t>(k, 2, DISTORTION_HARMONICS_MAX + 1) - 2;
  const int32_t at = nearestFrequency(kHarmonicThresholdFreqHz, HARMONIC_THRESHOLD_POINTS, f_Hz);
  // A step of 26, for example, gives -26 x 7 / 26 = -7 dB.
  return -static_cast<float>(kHarmonicThresholdSteps[row][at]) * 7.0f / 26.0f;
}

namespace {

// To the nearest integer, halves away from zero.
int32_t nearest(double v) { return static_cast<int32_t>(std::lround(v)); }

}  // namespace

// Draws n time samples along a logarithmic frequency axis, so that time runs evenly from the left
// edge to the right. The frequencies must rise, and out needs room for one value per point. When
// it returns false, out is untouched.
bool impulseResponseOnAxis(const float* samples, int32_t n, const float* freq_Hz, int32_t points,
                           float* out) {
  // The negated comparisons also turn away NaN, which would otherwise reach the logarithms.
  if (n <= 0 || points < 2 || !(freq_Hz[0] > 0.0f) || !(freq_Hz[points - 1] > freq_Hz[0])) return false;
  const double span = std::log(static_cast<double>(freq_Hz[points - 1]) / freq_Hz[0]);
  // s: each point's sample; b: the end of its stretch, halfway to the next.
  std::vector<int32_t> s(static_cast<size_t>(points)), b(static_cast<size_t>(points));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = nearest((n - 1) * std::log(static_cast<double>(freq_Hz[i]) / freq_Hz[0]) / span);
  // With 101 samples on the points 20, 200 and 2000 Hz, s is 0, 50, 100 and b is 25, 75, 100. The
  // stretches are then samples 0 to 24, 25 to 74 and 75 to 99.
  for (size_t i = 0; i + 1 < b.size(); ++i) b[i] = nearest((s[i] + s[i + 1]) / 2.0);
  b.back() = s.back();
  int32_t from = 0;
  // Where points are denser than samples, neighbours share an end. If two points both end at
  // sample 1, from stays 0 and both show sample 0; moving it on would leave the second stretch
  // empty and draw a false zero.
  for (size_t i = 0; i < b.size(); ++i) {
    float largest = 0.0f, smallest = 0.0f;
    for (int32_t j = std::max(from, 0); j < std::min(b[i], n); ++j) {
      largest = std::max(largest, samples[j]);
      smallest = std::min(smallest, samples[j]);
    }
    // The sample farthest from zero keeps its sign, so short peaks of either direction survive the
    // reduction.
    out[i] = largest > -smallest ? largest : smallest;
    // The next stretch starts here only when it ends later.
    if (i + 1 < b.size() && b[i + 1] > b[i]) from = b[i];
  }
  return true;
}

void scaleImpulseResponse(float* values, int32_t points, float max_dB, float range_dB, float scale_dB) {
  const float gain = range_dB / 10.0f * std::pow(10.0f, -scale_dB / 20.0f);
  const float zero = max_dB - range_dB / 10.0f;
  for (int32_t i = 0; i < points; ++i) values[i] = values[i] * gain + zero;
}

// Adds linear power, so it must run before the conversion to decibels. NaN entries are left out,
// and a point becomes NaN only when no harmonic has a value there.
void totalHarmonicDistortion(const float* const* harmonics, int32_t count, int32_t points, float* out) {
  for (int32_t i = 0; i < points; ++i) {
    float sum = 0.0f;
    bool any = false;
    for (int32_t h = 0; h < count; ++h) {
      if (std::isnan(harmonics[h][i])) continue;
      sum += harmonics[h][i];
      any = true;
    }
    out[i] = any ? sum : NAN;
  }
}

namespace {

PlotFailure timePlotFailure(int32_t code) { return {code, "Error in cal_time_plot!"}; }

}  // namespace

DistortionResult computeDistortion(const ProjectState& live, FrequencyCurves& curves,
                                   std::vector<float>& samples) {
  const DistortionSettings& view = live.distortion;
  CalState* cal = cal_main_state();
  const CalBuffers* buffers = cal_main_buffers();
  DistortionResult result;
  curves.clear();
  const uint64_t speaker = bitOf(view.spk), mic = bitOf(view.mic);
  const float length_ms = view.ds_stop_ms - view.ds_start_ms;
  // A missing selection or an empty, reversed or NaN window gives an empty plot, not a failure.
  if (speaker == 0 || mic == 0 || !(length_ms > 0.0f)) return result;

  const SmoothingPair smoothing = smoothingPair(live.main.smoothing);
  cal_setfreqaxis(cal, smoothing.fraction, smoothing.pointsPerOctave, view.f_min_Hz, view.f_max_Hz);
  const int32_t points = std::clamp<int32_t>(cal->axis.count, 0, CAL_AXIS_MAX_POINTS);
  const float* freq = cal->axis.freq;
  // These are also the conditions impulseResponseOnAxis checks, which is why its return value can
  // be ignored further down.
  if (points < 2 || !(freq[0] > 0.0f) || !(freq[points - 1] > freq[0])) return result;
  // A window of 100 ms at 48000 Hz asks for 4800 samples. The limit of 1e9 comes before the
  // rounding, so that a huge window cannot overflow the 32-bit count; the stored length then caps
  // it.
  const int32_t samplesWanted = std::min<int32_t>(
      static_cast<int32_t>(std::lround(std::min(0.001 * length_ms * cal->fs, 1e9))), cal->ir_len);
  if (samplesWanted <= 0) return result;

  const float g = live.main.normalize_dB;
  const int32_t type = std::clamp<int32_t>(view.type, 0, DISTORTION_TYPES - 1);
  const int32_t harmonics = distortionHarmonics(view.n_harmonics);
  auto plot = [&](float* out, float start_ms, float window_ms, float level_dB, int32_t h) {
    return cal_plot(cal, buffers, CAL_PLOT_APPLY_TRIM, speaker, mic, cal->lfe_mask, window_ms, start_ms,
                    level_dB, 0.0f, 0.0f, 0.0f, -1, h, out);
  };
  // Dropping the curves keeps a half-built set, still in linear power, from being shown beside the
  // error.
  auto failed = [&](PlotFailure failure) {
    curves.clear();
    result.failure = std::move(failure);
    return result;
  };

  // This pointer and those of the harmonics are used after further curves are added, so adding
  // must not move the values of earlier ones.
  FrequencyCurve* fundamental = curves.add(CURVE_MEASURED, kDistortionCurveNames[0], points);
  if (const int32_t code = plot(fundamental->values, view.ds_start_ms, length_ms, g, CAL_PLOT_FREQ))
    return failed(frequencyPlotFailure(code));

  char legend[96];
  std::snprintf(legend, sizeof legend, "%s %.1f - %.1f ms", "Impulse Response of Fundamental",
                static_cast<double>(view.ds_start_ms), static_cast<double>(view.ds_stop_ms));
  FrequencyCurve* impulse = curves.add(CURVE_MEASURED, legend, points);
  // A time curve fills the whole stored length; the window is its start.
  samples.assign(static_cast<size_t>(std::max(cal->ir_len, samplesWanted)), 0.0f);
  if (const int32_t code =
          cal_plot(cal, buffers, CAL_PLOT_APPLY_TRIM, speaker, mic, cal->lfe_mask, length_ms,
                   view.ds_start_ms, g, 0.0f, 20.0f, 1.0f, -1, CAL_PLOT_TIME, samples.data()))
    return failed(timePlotFailure(code));
  impulseResponseOnAxis(samples.data(), samplesWanted, freq, points, impulse->values);
  scaleImpulseResponse(impulse->values, points, view.max_dB, view.range_dB, view.ds_y_range_dB);

  const bool simultaneous = type == 2 || type == 4;
  const bool perceptual = type == 3 || type == 4;
  std::vector<const float*> harmonicValues;
  for (int32_t j = 0; j < harmonics; ++j) {
    const int32_t k = j + 2;
    FrequencyCurve* curve = curves.add(CURVE_MEASURED, kDistortionCurveNames[j + 1], points);
    // The window keeps its length but starts earlier by the harmonic's own delay. For the
    // simultaneous types the library also gets the harmonic number in place of the plain frequency
    // plot.
    if (const int32_t code = plot(curve->values, view.ds_start_ms - buffers->harmonic_delay_ms[j], length_ms,
                                  g, simultaneous ? k : CAL_PLOT_FREQ))
      return failed(frequencyPlotFailure(code));
    if (type != 0) {
      for (int32_t i = 0; i < points; ++i) {
        // The harmonic types compare a point with the tone that caused it: the third harmonic at
        // 3000 Hz is divided by the fundamental at 1000 Hz. The simultaneous types compare both at
        // the same frequency.
        const float at = simultaneous ? freq[i] : freq[i] / static_cast<float>(k);
        const int32_t r = nearestFrequency(freq, points, at);
        // The tiny addend prevents a division by zero where the fundamental has no power.
        curve->values[i] /= fundamental->values[r] + 1e-20f;
        // Distortion exactly at the threshold becomes 1, which is 0 dB: at a threshold of -7 dB
        // the ratio is multiplied by 10^0.7, about 5. The threshold curve is therefore a flat line
        // at 0 dB.
        if (perceptual) curve->values[i] *= std::pow(10.0f, -harmonicThresholdDb(k, at) / 10.0f);
      }
    }
    harmonicValues.push_back(curve->values);
  }
  // The sum uses the harmonics as they stand now, so for the types above 0 it adds ratios to the
  // fundamental. A single harmonic would only be drawn twice.
  if (harmonics >= 2 && type != 3) {
    FrequencyCurve* thd = curves.add(CURVE_MEAN, "Total Harmonic Distortion (THD)", points);
    totalHarmonicDistortion(harmonicValues.data(), harmonics, points, thd->values);
  }
  if (type <= 1) {
    FrequencyCurve* noise = curves.add(CURVE_NOISE, "Noise", points);
    // The noise is read from a fixed 100 ms window, and the level term allows for the length of
    // the signal window: 100 ms changes nothing, 200 ms adds 3 dB. The length is known to be
    // positive here, so the logarithm is finite.
    if (const int32_t code =
            plot(noise->values, -4000.0f, 100.0f, g + 10.0f * std::log10(length_ms / 100.0f), CAL_PLOT_FREQ))
      return failed(frequencyPlotFailure(code));
    if (type == 1)
      for (int32_t i = 0; i < points; ++i) noise->values[i] /= fundamental->values[i] + 1e-20f;
  }
  if (type != 0) std::fill(fundamental->values, fundamental->values + points, 1.0f);
  // The impulse response is already scaled to the plot and can be negative, so a logarithm would
  // ruin it.
  for (int c = 0; c < curves.size(); ++c)
    if (&curves[c] != impulse) powerToDecibels(curves[c].values, curves[c].count);

  if (type != 0) {
    // The first two curves are the fundamental and the impulse response, because they were added
    // first. Their pointers must not be used after this.
    curves.removeFirst(2);
    if (perceptual) {
      const int32_t count = curves[curves.size() - 1].count;
      if (FrequencyCurve* threshold = curves.add(CURVE_EQ_RESPONSE, "Audibility Threshold", count))
        std::fill(threshold->values, threshold->values + count, 0.0f);
    }
  }
  curves.takeAxis(cal->axis);
  return result;
}
