/*
 * Splits a stereo pair into crossover bands, extracts ambience in each band and sums the bands
 * into the output. Parameters are turned into running state by m2n_multiband_init, which
 * allocation calls before the reset and which can be called again without allocating. In a frame,
 * the optional mono sum and the two side-chain limiters change the input in place, then the
 * crossover fills the band buffers and the extractor works on them in place. A single extractor
 * state serves all bands, so flags and threshold are loaded into it before each band, while signal
 * history stays in one pair object per band.
 */
#include <algorithm>
#include <cstring>
#include <new>

#include "levels_internal.h"
#include "m2n.h"
#include "multiband_internal.h"
#include "samples_internal.h"

using namespace m2n;

namespace {

// Stage bits that enable extraction in the bands.
constexpr int kExtracting = M2N_MULTIBAND_DECAY | M2N_MULTIBAND_LIMITER | M2N_MULTIBAND_ADAPTIVE |
                            M2N_MULTIBAND_LEVEL | M2N_MULTIBAND_LEVEL_OFF;
// Stage bits under which the processed bands make the output.
constexpr int kSumming = M2N_MULTIBAND_DECAY | M2N_MULTIBAND_LIMITER | M2N_MULTIBAND_ADAPTIVE |
                         M2N_MULTIBAND_LEVEL | M2N_MULTIBAND_SUM_ALWAYS;

bool validBandCount(int count) { return count >= 1 && count <= M2N_MULTIBAND_MAX_BANDS; }

// Extractor flags from the stage flags; the extractor's other bits stay.
int extractorFlags(int stageFlags, int extractorFlags) {
  // The six mapped bits are cleared first, so the stage flags alone decide them and a bit from an
  // earlier call cannot stay set.
  int flags = extractorFlags & ~(M2N_EXTRACT_ADAPTIVE | M2N_EXTRACT_LEVEL | M2N_EXTRACT_DECAY |
                                 M2N_EXTRACT_LIMITER | M2N_EXTRACT_LEVEL_OFF | M2N_EXTRACT_FIXED_MATRIX);
  if (stageFlags & M2N_MULTIBAND_DECAY) flags |= M2N_EXTRACT_DECAY;
  if (stageFlags & M2N_MULTIBAND_LIMITER) flags |= M2N_EXTRACT_LIMITER;
  if (stageFlags & M2N_MULTIBAND_ADAPTIVE) flags |= M2N_EXTRACT_ADAPTIVE;
  if (stageFlags & M2N_MULTIBAND_LEVEL) flags |= M2N_EXTRACT_LEVEL;
  if (stageFlags & M2N_MULTIBAND_LEVEL_OFF) flags |= M2N_EXTRACT_LEVEL_OFF;
  if (stageFlags & M2N_MULTIBAND_FIXED_MATRIX) flags |= M2N_EXTRACT_FIXED_MATRIX;
  return flags;
}

int decayFlags(int stageFlags, int decayFlags) {
  int flags = decayFlags & ~(M2N_DECAY_FIXED_KNEE | M2N_DECAY_SUPPRESSED_STEADY);
  if (stageFlags & M2N_MULTIBAND_DECAY_STEADY) flags |= M2N_DECAY_SUPPRESSED_STEADY;
  // The sense is inverted: the fixed knee is on when the stage's knee bit is off.
  if (!(stageFlags & M2N_MULTIBAND_DECAY_KNEES)) flags |= M2N_DECAY_FIXED_KNEE;
  return flags;
}

// Side-chain limiter with its detector filter, gain timing from the extractor.
void deriveSideChain(M2nLimiterParams* params, const M2nExtractorParams* extractor, M2nLimiter* limiter) {
  // Overwrites the caller's limiter timing, so values set there for these three fields have no
  // effect.
  params->gain_attack = extractor->gain_attack;
  params->gain_release = extractor->gain_release;
  params->hysteresis = extractor->gain_hysteresis;
  m2n_limiter_init(params, limiter);
}

// The filtered copy goes to the stage's scratch and serves for detection, while the limiter
// changes the unfiltered audio in place. With the filter off, a null detector is passed. Both
// limiters can share the scratch because they run one after the other.
void runSideChain(M2nMultiband* stage, int on, const BiquadCoeffs* filter, BiquadState* states,
                  const M2nLimiter* limiter, M2nLimiterRun* run, float* const* in) {
  const float* const* detector = nullptr;
  if (on) {
    BiquadState* laneStates[2] = {&states[0], &states[1]};
    kv_biquad_run_chain(&filter, 1, laneStates, 2, in, stage->scratch, stage->frame);
    detector = stage->scratch;
  }
  m2n_limiter_process(limiter, run, in, detector, in);
}

}  // namespace

void m2n_multiband_defaults(M2nMultibandConfig* config, M2nMultibandParams* params) {
  if (config) *config = M2nMultibandConfig{48000.0f, 480, 2};
  if (!params) return;
  M2nMultibandParams& p = *params;
  // The limiter bit is not among these, so the band_limiter choices below have no effect until a
  // caller sets it.
  p.flags = M2N_MULTIBAND_DECAY | M2N_MULTIBAND_ADAPTIVE | M2N_MULTIBAND_HF_LIMITER |
            M2N_MULTIBAND_LF_LIMITER | M2N_MULTIBAND_DECAY_STEADY | M2N_MULTIBAND_DECAY_KNEES |
            M2N_MULTIBAND_LEVEL | M2N_MULTIBAND_LINKWITZ_RILEY;
  p.band_count = 4;
  p.output_gain = 0.0f;
  for (int b = 0; b < M2N_MULTIBAND_MAX_BANDS; ++b) p.band_mute[b] = 0;
  p.crossover[0] = 160.0f;
  p.crossover[1] = 800.0f;
  p.crossover[2] = 4000.0f;
  m2n_extractor_defaults(&p.extractor);
  p.extractor.direct_gain = -13.2f;
  p.extractor.centre_cut_limit = -10.0f;
  p.extractor.level_floor = -14.0f;
  p.extractor.limiter_makeup = 0.0f;
  p.extractor.fast_fall = 1000.0f;
  p.extractor.decay.flags = 0;
  const int bandLimiter[M2N_MULTIBAND_MAX_BANDS] = {0, 0, 1, 0};
  const float bandThreshold[M2N_MULTIBAND_MAX_BANDS] = {6.0f, 6.0f, 0.0f, 0.0f};
  for (int b = 0; b < M2N_MULTIBAND_MAX_BANDS; ++b) {
    p.band_limiter[b] = bandLimiter[b];
    p.band_threshold[b] = bandThreshold[b];
    p.band_decay[b] = 1;
  }
  p.hf_corner = 8000.0f;
  m2n_limiter_defaults(&p.hf_limiter);
  p.lf_corner = 400.0f;
  m2n_limiter_defaults(&p.lf_limiter);
  p.lf_limiter.slow_rise = 60.0f;
  p.lf_limiter.slow_fall = 1000.0f;
}

int m2n_multiband_alloc(M2nMultiband** out, float* scratch, M2nMultibandConfig* config,
                        M2nMultibandParams* params) {
  const float fs = config->fs;
  // The negated test also refuses NaN, and it comes before anything is allocated.
  if (!(fs >= 44100.0f && fs <= 96000.0f)) return M2N_BAD_SAMPLE_RATE;
  // Three crossovers and four band pairs.
  if (!validBandCount(params->band_count)) return M2N_BAD_PARAMETER;
  M2nMultiband* stage = new (std::nothrow) M2nMultiband();
  if (!stage) return M2N_NO_MEMORY;

  const int frame = config->frame;
  config->channels = 2;
  stage->scratch[0] = scratch;
  stage->scratch[1] = scratch + frame;
  constexpr int kBandFrames = M2N_MULTIBAND_MAX_BANDS * 2;
  // Sized for the maximum band count, so a later change of band_count needs no new memory. With a
  // frame of 512 this is 8 * 512 = 4096 floats, and band 2's right channel starts at (2 * 2 + 1) *
  // 512 = 2560.
  stage->band_memory =
      new (std::nothrow) float[static_cast<size_t>(kBandFrames) * static_cast<size_t>(frame)];
  if (!stage->band_memory) {
    delete stage;
    return M2N_NO_MEMORY;
  }
  for (int k = 0; k < kBandFrames; ++k) stage->bands[k] = stage->band_memory + k * frame;
  // All pairs are set up, not just those in use, so band_count can grow later.
  for (M2nExtractorPair& pair : stage->pairs)
    m2n_extractor_init(&params->extractor, frame, &stage->extractor, &pair, fs);
  m2n_limiter_open(&params->hf_limiter, frame, &stage->hf_limiter, &stage->hf_run, fs);
  m2n_limiter_open(&params->lf_limiter, frame, &stage->lf_limiter, &stage->lf_run, fs);
  stage->fs = fs;
  stage->channels = 2;
  stage->frame = frame;
  // The result needs no check: the stage exists and the band count was validated above.
  m2n_multiband_init(stage, params);
  m2n_multiband_reset(stage);
  *out = stage;
  return M2N_OK;
}

int m2n_multiband_init(M2nMultiband* stage, M2nMultibandParams* params) {
  if (!stage) return M2N_OK;
  // Tested before the first write, which is what keeps the stage unchanged on failure.
  if (!validBandCount(params->band_count)) return M2N_BAD_PARAMETER;

  stage->band_count = params->band_count;
  std::memcpy(stage->band_mute, params->band_mute, sizeof stage->band_mute);
  int flags = params->flags;
  // Bypass strips the extraction bits but leaves the mono and side-chain bits, so those steps
  // still act on the signal.
  if (flags & M2N_MULTIBAND_BYPASS) flags &= ~kExtracting;
  stage->flags = flags;
  stage->gain = (flags & M2N_MULTIBAND_BYPASS) ? 1.0f : dbToGain(params->output_gain);

  m2n_crossover_design(&stage->crossover, params->crossover, stage->fs, flags & M2N_MULTIBAND_LINKWITZ_RILEY);

  // Both flag words are rewritten in the caller's parameters and must be ready before the
  // extractor derives its state from them.
  params->extractor.flags = extractorFlags(flags, params->extractor.flags);
  params->extractor.decay.flags = decayFlags(flags, params->extractor.decay.flags);
  m2n_extractor_derive(&params->extractor, &stage->extractor);
  for (int b = 0; b < M2N_MULTIBAND_MAX_BANDS; ++b) {
    // Per-band switches can remove a stage-wide bit but not add one. If the stage has decay on and
    // limiter off, band_decay 0 drops decay, while band_limiter 1 changes nothing.
    int bandFlags = params->extractor.flags;
    if (!params->band_decay[b]) bandFlags &= ~M2N_EXTRACT_DECAY;
    if (!params->band_limiter[b]) bandFlags &= ~M2N_EXTRACT_LIMITER;
    stage->band_flags[b] = bandFlags;
    stage->band_threshold[b] = params->band_threshold[b];
  }

  // At 20.1 Hz or below the filter design is skipped and the limiter detects on the full signal.
  stage->hf_on = params->hf_corner > 20.1f;
  if (stage->hf_on) kv_biquad_hp_butter(&stage->hf_filter, params->hf_corner, stage->fs);
  deriveSideChain(&params->hf_limiter, &params->extractor, &stage->hf_limiter);
  stage->lf_on = params->lf_corner > 20.1f;
  if (stage->lf_on) kv_biquad_lp_butter(&stage->lf_filter, params->lf_corner, stage->fs);
  deriveSideChain(&params->lf_limiter, &params->extractor, &stage->lf_limiter);
  return M2N_OK;
}

// Clears signal history and leaves the derived settings alone. m2n_multiband_init does not call
// it, so the crossover and side-chain filter states carry over a parameter change.
void m2n_multiband_reset(M2nMultiband* stage) {
  std::memset(stage->band_states, 0, sizeof stage->band_states);
  std::memset(stage->hf_states, 0, sizeof stage->hf_states);
  std::memset(stage->lf_states, 0, sizeof stage->lf_states);
  for (M2nExtractorPair& pair : stage->pairs) m2n_extractor_reset(&stage->extractor, &pair);
  m2n_limiter_reset(&stage->hf_run);
  m2n_limiter_reset(&stage->lf_run);
}

void m2n_multiband_free(M2nMultiband* stage) {
  // The check is for reading band_memory; deleting a null stage is harmless by itself.
  if (stage) delete[] stage->band_memory;
  delete stage;
}

void m2n_multiband_process(M2nMultiband* stage, float* const* in, float* const* out) {
  const int frame = stage->frame;
  const int flags = stage->flags;

  if (flags & M2N_MULTIBAND_MONO) {
    // The sum is computed before either channel is written. Inputs of 0.5 and 0.5 give 0.71 in
    // both.
    for (int n = 0; n < frame; ++n) in[0][n] = in[1][n] = 0.71f * (in[0][n] + in[1][n]);
  }
  if (flags & M2N_MULTIBAND_HF_LIMITER)
    runSideChain(stage, stage->hf_on, &stage->hf_filter, stage->hf_states, &stage->hf_limiter, &stage->hf_run,
                 in);
  // Runs on the signal already ducked by the high-frequency limiter, so swapping the two would
  // change the result.
  if (flags & M2N_MULTIBAND_LF_LIMITER)
    runSideChain(stage, stage->lf_on, &stage->lf_filter, stage->lf_states, &stage->lf_limiter, &stage->lf_run,
                 in);

  // Cleared because the bands are added up below. The input is still to be read by the crossover,
  // which is why out must not share memory with in.
  for (int c = 0; c < 2; ++c) std::fill(out[c], out[c] + frame, 0.0f);
  // The level-off bit is not a summing bit: on its own it lets the extractor run, but the output
  // is then a copy of the input.
  const bool summing = flags & kSumming;
  m2n_crossover_bands(&stage->crossover, stage->band_count, in, stage->bands, 2, frame, stage->band_states);
  for (int b = 0; b < stage->band_count; ++b) {
    float* const* band = &stage->bands[2 * b];
    if (!(flags & M2N_MULTIBAND_BYPASS)) {
      // The shared extractor keeps the last band's flags and threshold after the loop, so it must
      // be reloaded for each band.
      stage->extractor.flags = stage->band_flags[b];
      stage->extractor.limiter.threshold = stage->band_threshold[b];
      m2n_extractor_process(&stage->extractor, &stage->pairs[b], band, band, stage->band_flags[b]);
    }
    if (summing) {
      // A muted band has still been through the extractor, so its history is current when it is
      // unmuted.
      if (!stage->band_mute[b]) {
        for (int c = 0; c < 2; ++c)
          for (int n = 0; n < frame; ++n) out[c][n] += band[c][n];
      }
    } else if (b == 0) {
      // Done once, at band 0. The copy is the input after mono and side-chain limiting, and band
      // mutes do not apply to it.
      for (int c = 0; c < 2; ++c) std::copy(in[c], in[c] + frame, out[c]);
    }
  }
  for (int c = 0; c < 2; ++c) scaleSamples(out[c], frame, stage->gain);
}

// Uses the same pair object as band 0 in m2n_multiband_process. The frame pipeline calls this
// before it processes the bands.
void m2n_multiband_level_match(M2nMultiband* stage, float* const* io, float out_power, float in_power) {
  m2n_extractor_level_match(&stage->extractor, &stage->pairs[0], io, out_power, in_power);
}
