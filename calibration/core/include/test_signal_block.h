#pragma once
// Stages of the test-signal callback that need no engine: what each signal
// type plays, the WAVE input read frame by frame, the two-channel
// preparation, the response following, the output gain and the fade.
// Real-time safe: nothing here allocates, locks or does I/O.

#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "wav_input.h"

// What made the callback stop playing; the message thread reports it.
enum TestSignalFault {
  testSignalFaultNone = 0,
  testSignalFaultNoiseGenerator = 1,
  testSignalFaultBurstGenerator = 2,
  testSignalFaultOutputChannels = 3  // one loudspeaker on a stream of several outputs
};

enum class SignalSource { generator, wavInput, soundCard, silence };

// Signal types (SignalType of project_state.h): the generated noises (cal_noisegenerator), pulses
// (cal_burstgenerator), the WAVE input and the sound-card input, each of the
// last two plain or through cal_signalfilter (filterKind 1 low-, 2 high-, 3
// band-pass); other types are silent.
struct SignalKind {
  SignalSource source = SignalSource::silence;
  bool burst = false;      // generator: cal_burstgenerator, else cal_noisegenerator
  int32_t generator = 0;   // the generator's own type
  int32_t filterKind = 0;  // 0 none
};
SignalKind signalKindOf(int32_t type);

// Reads n frames of the loaded input (`channels` interleaved) from
// `position` into left and right, advancing by nextWavPosition after each
// frame; returns the position after the block. With `mono` left takes the
// frame's single sample, or the mean of its first two channels, and right is
// not written; otherwise left takes channel 0 and right channel 1 (channel 0
// again for a one-channel input). With stopAtEnd a position at or beyond the
// loop end gives silence and stays. No sample beyond loop.frames frames is
// read; a position outside the input gives silence.
int32_t readWavFrames(const float* samples, int32_t channels, const WavLoop& loop, int32_t position,
                      bool mono, bool stopAtEnd, float* left, float* right, int32_t n);

// The two channels as the headphone path takes them: left copied into right
// (copyLeft, a generated signal), both their mean (makeMono), a balance of
// more than 0.2 dB at constant power (g = 10^(dB/10): left x sqrt(2/(1 + g)),
// right x sqrt(2g/(1 + g))), then exchanged (swap).
struct TwoChannelPreparation {
  bool copyLeft = false;
  bool makeMono = false;
  float balanceDb = 0.0f;
  bool swap = false;
};
void prepareTwoChannels(float* left, float* right, int32_t n, const TwoChannelPreparation& preparation);

// current = 0.8 current + 0.2 target, sample by sample.
void followResponses(float* current, const float* target, size_t samples);

// The linear gain of a level in dB.
float gainOfDb(float db);

// Multiplies each frame of `channels` interleaved channels by the gain
// while it is below 1, moving it by step after each frame within 0 to 1;
// returns the gain after the block.
float fadeFrames(float* frames, int32_t n, int32_t channels, float gain, float step);

// A stream's fade, changed as one value: the gain (0 to 1) and its step per
// frame.
struct Fade {
  float gain;
  float step;
};
static_assert(std::atomic<Fade>::is_always_lock_free, "the audio callbacks share a fade without a lock");

// The block through the fade, which moves on by the block; a fade another
// thread set meanwhile wins over this block's.
void applyFade(std::atomic<Fade>& fade, float* frames, int32_t n, int32_t channels);
