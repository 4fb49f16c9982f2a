// Engine set-up: allocation of the buffers and stages, reset and release.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine_internal.h"
#include "m2n.h"

namespace {

// Ends the process with status -1 instead of returning a code, so a caller of m2n_alloc cannot
// handle an oversized channel map. The checks run before the first allocation, while there is
// nothing yet to release.
void checkCapacity(bool exceeded, const char* message) {
  if (!exceeded) return;
  std::fputs(message, stdout);
  std::fflush(stdout);
  std::exit(-1);
}

// The step tells failures apart in the log: 3 for the workspace and previous inputs, 4 for the
// room lines, 5 for the allpass units, 6 for the spectral stage.
int noMemory(int step) {
  std::fprintf(stderr, "ERROR: memory allocation failed -> %s: %d\n", "engine_alloc.cpp", step);
  return M2N_NO_MEMORY;
}

// A stage's result passed on; an allocation failure is reported with its step.
int reportNoMemory(int result, int step) { return result == M2N_NO_MEMORY ? noMemory(step) : result; }

// The trailing () fills the array with zeros, and std::nothrow turns a failure into a null
// pointer, which the callers must test.
float* allocateFloats(long count) { return new (std::nothrow) float[count](); }

int allocateRoom(M2nSystem* s, M2nBuffers* b, float fs) {
  const M2nChannelMap& map = s->map;
  M2nRoomConfig config;
  m2n_room_defaults(&config, &s->room_params);
  // Clearing the lowest bit rounds down to an even count, so 7 room signals give 6 channels.
  config.channels = map.room_signals & ~1;
  config.frame = s->frame;
  config.fs = fs;
  for (int j = 0; j < config.channels; ++j)
    config.channel_map[j] = map.position_channel[map.room_position[j]];
  config.stride = 1;
  // Lines long enough for the largest room size.
  s->room_params.pre_scale = 1.5f;
  // Both scales matter for the allocation alone: initRoom, reached through m2n_init at the end of
  // m2n_alloc, replaces them with the engine parameters' values.
  s->room_params.loop_scale = 3.0f;
  return m2n_room_alloc(&config, &s->room_params, &s->room, &b->room_lines, 14.0f, 50.0f, 1.6f);
}

int allocateAllpassUnits(const M2nEngineParams* p, M2nSystem* s, M2nBuffers* b) {
  // m2n_reset loops up to this count, so it must not exceed the number of units allocated below.
  s->allpass_units = (p->flags & M2N_ENGINE_ALLPASS) ? M2N_ALLPASS_UNITS : 0;
  for (int k = 0; k < s->allpass_units; ++k) {
    M2nAllpassConfig config;
    M2nAllpassParams params;
    m2n_allpass_defaults(&config, &params);
    config.frame = s->frame;
    config.fs = p->sample_rate;
    config.stride = 1;
    // The engine record holds seconds and the unit takes milliseconds: 0.011 becomes 11.
    params.pre_delay = p->allpass_predelay_s[k] * 1000.0f;
    params.loop = p->allpass_loop_s[k] * 1000.0f;
    params.coefficient = p->allpass_coefficient[k];
    params.gain = 0.0f;
    const int result = m2n_allpass_alloc(&config, &params, &s->allpass[k], &b->allpass_lines[k]);
    if (result != M2N_OK) return reportNoMemory(result, 5);
  }
  return M2N_OK;
}

}  // namespace

int m2n_alloc(M2nEngineParams* p, M2nSystem* s, M2nBuffers* b, M2nWorkspace* w) {
  const M2nChannelMap& map = s->map;
  checkCapacity(map.system_inputs > M2N_MAX_SYSTEM_CHANNELS, "Constant NINMAX is too small!\n");
  checkCapacity(map.positions > M2N_MAX_POSITIONS, "Constant NOUTMAX is too small!\n");
  checkCapacity(map.output_channels > M2N_MAX_OUTPUT_CHANNELS, "Constant NSYSTEMMAX is too small!\n");

  *b = M2nBuffers{};
  s->flags = p->flags;
  s->frame = p->block;
  const int frame = s->frame;

  w->a = allocateFloats(long{M2N_WORK_A_SLICES} * frame);
  w->b = allocateFloats(long{M2N_WORK_B_SLICES} * frame);
  if (!w->a || !w->b) return noMemory(3);
  for (int c = 0; c < map.system_inputs; ++c)
    if (!(b->prev[c] = allocateFloats(frame))) return noMemory(3);

  const int room = allocateRoom(s, b, p->sample_rate);
  if (room != M2N_OK) return reportNoMemory(room, 4);
  const int allpass = allocateAllpassUnits(p, s, b);
  if (allpass != M2N_OK) return allpass;

  // The spectral stage gets a third output only when the channel map has a centre output.
  const int spectralOutputs = map.out_center >= 0 ? 3 : 2;
  const int spectral =
      m2n_spectral_alloc(&s->spectral, &b->spectral, &p->spectral, frame, p->sample_rate, spectralOutputs);
  if (spectral != M2N_OK) return reportNoMemory(spectral, 6);

  const M2nClarityConfig clarityConfig{p->sample_rate, map.system_inputs, frame};
  if (m2n_clarity_alloc(&s->clarity, &clarityConfig, &p->clarity) != M2N_OK) return M2N_FAILED;

  M2nMultibandConfig multibandConfig{p->sample_rate, frame, 2};
  // The scratch starts at slice 4 of area A, which is float 2048 for a frame of 512. The config is
  // passed by pointer and its frame compared afterwards, so a stage that settles on another frame
  // length counts as failed.
  if (m2n_multiband_alloc(&s->multiband, w->a + M2N_MULTIBAND_SCRATCH_SLICE * frame, &multibandConfig,
                          &p->multiband) != M2N_OK ||
      multibandConfig.frame != frame)
    return M2N_FAILED;

  // Both pairs share one extractor state, derived anew with the same values on each pass; the
  // running history is separate for each pair.
  for (M2nExtractorPair& pair : b->extractor_pairs)
    m2n_extractor_init(&p->extractor, frame, &s->extractor, &pair, p->sample_rate);

  // Needs the stages in place, since it reads s->room.channels and passes on s->clarity and
  // s->multiband. The reset follows because the extractor pairs start from gains derived here.
  m2n_init(p, s, 1);
  m2n_reset(s, b);
  return M2N_OK;
}

// Clears what runs from frame to frame and keeps the derived gains and coefficients. Every prev
// entry below system_inputs must already be allocated, as it is written through directly.
void m2n_reset(M2nSystem* s, M2nBuffers* b) {
  b->frame_counter = 0;
  for (int c = 0; c < s->map.system_inputs; ++c) std::fill(b->prev[c], b->prev[c] + s->frame, 0.0f);
  m2n_room_reset(&s->room, &b->room_lines);
  for (int k = 0; k < s->allpass_units; ++k) m2n_allpass_reset(&s->allpass[k], &b->allpass_lines[k]);
  b->filters = M2nFilterStates{};
  m2n_spectral_reset(&s->spectral, &b->spectral);
  m2n_clarity_reset(s->clarity);
  m2n_multiband_reset(s->multiband);
  for (M2nExtractorPair& pair : b->extractor_pairs) m2n_extractor_reset(&s->extractor, &pair);
}

void m2n_free_buffers(M2nSystem* s, M2nBuffers* b, M2nWorkspace* w) {
  delete[] w->a;
  w->a = nullptr;
  // Visits every slot, not just the system inputs, so it does not depend on the map; delete[] on a
  // null slot does nothing.
  for (float*& prev : b->prev) {
    delete[] prev;
    prev = nullptr;
  }
  m2n_room_free(&s->room, &b->room_lines);
  for (int k = 0; k < M2N_ALLPASS_UNITS; ++k) m2n_allpass_free(&s->allpass[k], &b->allpass_lines[k]);
  m2n_spectral_free(&b->spectral);
  m2n_clarity_free(s->clarity);
  s->clarity = nullptr;
  delete[] w->b;
  w->b = nullptr;
  m2n_multiband_free(s->multiband);
  s->multiband = nullptr;
}
