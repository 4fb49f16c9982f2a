/*
 * Provides the per-block steps of the test signal: picking the source for a signal type, reading
 * looped WAV frames, conditioning the two channels, smoothing responses and fading. The functions
 * keep no state of their own; position and gain are passed in, and the new value comes back for
 * the next block. applyFade wraps fadeFrames for a fade that threads share through an atomic.
 */
#include "test_signal_block.h"

#include <algorithm>
#include <cmath>

#include "project_state.h"

// The range tests depend on the order of the signalType constants. A type outside all of them
// returns the kind as default-constructed.
SignalKind signalKindOf(int32_t type) {
  SignalKind kind;
  if (type >= signalTypePinkNoise && type < signalTypeFirstPulse) {
    kind.source = SignalSource::generator;
    // pink and white swap places
    kind.generator = type == signalTypePinkNoise ? 1 : type == signalTypeWhiteNoise ? 0 : type;
  } else if (type >= signalTypeFirstPulse && type < signalTypeTone) {
    kind.source = SignalSource::generator;
    kind.burst = true;
    // Numbers the pulses from 1, so signalTypeFirstPulse itself gives generator 1.
    kind.generator = type - (signalTypeFirstPulse - 1);
  } else if (type == signalTypeTone) {
    kind.source = SignalSource::generator;
    kind.generator = 7;
  } else if (type == signalTypeToneBurst) {
    kind.source = SignalSource::generator;
    kind.burst = true;
    kind.generator = 5;
  } else if (type >= signalTypeWavFile && type < signalTypeSoundCard) {
    kind.source = SignalSource::wavInput;
    kind.filterKind = type - signalTypeWavFile;
  } else if (type >= signalTypeSoundCard && type < signalTypeCount) {
    kind.source = SignalSource::soundCard;
    kind.filterKind = type - signalTypeSoundCard;
  }
  return kind;
}

// Writes n frames and returns the position for the next block. In mono the right buffer is not
// touched. A position outside the file gives silence but still moves on; without usable samples,
// or once held at the loop end, it stays where it is.
int32_t readWavFrames(const float* samples, int32_t channels, const WavLoop& loop, int32_t position,
                      bool mono, bool stopAtEnd, float* left, float* right, int32_t n) {
  const bool usable = samples && channels >= 1 && loop.frames >= 1;
  for (int32_t i = 0; i < n; ++i) {
    const bool held = stopAtEnd && position >= loop.loopEnd;
    if (!usable || held || position < 0 || position >= loop.frames) {
      left[i] = 0.0f;
      if (!mono) right[i] = 0.0f;
      if (!usable || held) continue;
    } else {
      const float* frame = samples + static_cast<size_t>(position) * static_cast<size_t>(channels);
      const float second = channels >= 2 ? frame[1] : frame[0];
      if (mono) {
        left[i] = channels >= 2 ? 0.5f * (frame[0] + frame[1]) : frame[0];
      } else {
        left[i] = frame[0];
        right[i] = second;
      }
    }
    // With stopAtEnd and a loopEnd of 100, frame 99 is the last one played; the position then
    // becomes 100 and the frames after it are silent.
    position = stopAtEnd && position + 1 >= loop.loopEnd ? loop.loopEnd : nextWavPosition(position, loop);
  }
  return position;
}

// The steps build on each other in this order. The swap comes last, so the balance gains travel
// with the channel they were meant for.
void prepareTwoChannels(float* left, float* right, int32_t n, const TwoChannelPreparation& preparation) {
  if (preparation.copyLeft) std::copy(left, left + n, right);
  if (preparation.makeMono) {
    for (int32_t i = 0; i < n; ++i) left[i] = right[i] = (left[i] + right[i]) * 0.5f;
  }
  if (std::fabs(preparation.balanceDb) > 0.2f) {
    // g is the right-to-left power ratio, and the squares of the two gains add up to 2. At 10 dB,
    // g is 10 and the gains are about 0.43 and 1.35.
    const float g = std::pow(10.0f, preparation.balanceDb / 10.0f);
    const float leftGain = std::sqrt(2.0f) / std::sqrt(1.0f + g);
    const float rightGain = std::sqrt(2.0f * g) / std::sqrt(1.0f + g);
    for (int32_t i = 0; i < n; ++i) {
      left[i] *= leftGain;
      right[i] *= rightGain;
    }
  }
  if (preparation.swap) std::swap_ranges(left, left + n, right);
}

void followResponses(float* current, const float* target, size_t samples) {
  // Each call closes a fifth of the remaining distance, so about 11 percent of it is left after
  // ten calls.
  for (size_t i = 0; i < samples; ++i) current[i] = 0.8f * current[i] + 0.2f * target[i];
}

float gainOfDb(float db) { return std::pow(10.0f, db / 20.0f); }

void applyFade(std::atomic<Fade>& fade, float* frames, int32_t n, int32_t channels) {
  Fade before = fade.load(std::memory_order_relaxed);
  const Fade after{fadeFrames(frames, n, channels, before.gain, before.step), before.step};
  // Stores the advanced gain only if the fade is still the one loaded above. If another thread set
  // a new fade during the block, the exchange fails and the new fade survives.
  fade.compare_exchange_strong(before, after, std::memory_order_relaxed);
}

float fadeFrames(float* frames, int32_t n, int32_t channels, float gain, float step) {
  // At full gain the samples stay as they are and the step is not applied, whatever its sign.
  if (gain >= 1.0f) return gain;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t c = 0; c < channels; ++c) frames[static_cast<size_t>(i) * channels + c] *= gain;
    gain = std::clamp(gain + step, 0.0f, 1.0f);
  }
  return gain;
}
