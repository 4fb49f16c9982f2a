#include "CALProgramState.h"

#include <cstring>
#include <new>

#include "cal.h"

namespace {

template <typename Record>
void zero(Record& record) {
  std::memset(static_cast<void*>(&record), 0, sizeof record);
}

void closeWave(WavFile*& file) {
  if (file) wav_close(file);
  file = nullptr;
}

// Everything the state holds outside its own storage: the box, streams,
// engines, files and the libraries' program-wide records.
void releaseResources(CALProgramState& state) {
  if (state.deviceHandle) voq_close(state.deviceHandle);
  state.deviceHandle = nullptr;

  stopAndFreeBuffers(state.bufferPlayback);
  if (state.roadRenderer) kv_hrtf_free(&state.roadRenderer->config, &state.roadRenderer->state);
  stopAndFreeBuffers(*playrec_main_state());
  cal_free(cal_main_state(), cal_main_buffers());
  zero(*cal_main_state());
  zero(*cal_main_buffers());

  zero(*ht_global_config());
  zero(*ht_global_state());
  zero(ht_rx_buffer);
  ht_rx_count = 0;
  ht_set_serial_path(nullptr);

  if (M2nHandle* engine = state.depthImmersionHandle.exchange(nullptr)) m2n_close(engine);
  for (RirConvolver& convolver : state.auralizationConvolvers)
    kv_rirconv_free(&convolver.setup, &convolver.filter, &convolver.work);
  kv_hrtf_free(&state.auralizationRenderer.config, &state.auralizationRenderer.state);
  kv_hrtf_free(&state.binauralPlaybackRenderer.config, &state.binauralPlaybackRenderer.state);

  closeWave(state.renderFile);
}

}  // namespace

void stopAndFreeBuffers(PlayrecState& state) {
  if (state.stream || state.input_stream || state.output_stream) playrec_stop(&state);
  playrec_free_buffers(&state);
}

CALProgramState& programState() {
  static CALProgramState state;
  return state;
}

void resetProgramState() {
  CALProgramState& state = programState();
  releaseResources(state);
  // A fresh instance in the same storage: every field, atomics and buffers
  // included, gets its start value, and references to the state stay valid.
  state.~CALProgramState();
  new (&state) CALProgramState;
}
