/*
 * Runs one playrec session on its global state; stop, freeing the buffers and terminate follow
 * even when a set-up or the start failed.
 */
#include "sim/play_and_record.h"

#include "base/clock.h"
#include "playrec.h"

namespace sim {

std::vector<float> playAndRecord(const std::vector<float>& excitation, int channels, int rec_channels,
                                 uint32_t block, const std::function<void(int64_t)>& poll) {
  constexpr float kRate = 48000.0f;
  playrec_init();
  PlayrecState& s = *playrec_main_state();
  // Channels must not be zero; an incomplete last frame is dropped.
  const int64_t frames = static_cast<int64_t>(excitation.size()) / channels;
  const bool started =
      playrec_setup_playback_from_buffer(&s, excitation.data(), frames, channels, kRate, 0.0f) == 0 &&
      playrec_setup_recording(rec_channels > 0 ? -1 : 0, rec_channels, 0, 0, kRate) == 0 &&
      playrec_start(&s, block, 0) == 0;
  while (started && !s.done) {
    base_sleep_ms(10);
    // rec_pos counts samples across channels, hence the division, which the test keeps from being
    // by zero.
    if (poll && rec_channels > 0) poll(s.rec_pos / rec_channels);
  }
  playrec_stop(&s);
  std::vector<float> recording;
  // Copied before the buffers are freed below.
  if (started) recording.assign(s.rec_buffer, s.rec_buffer + s.rec_frames * s.rec_channels);
  playrec_free_buffers(&s);
  playrec_terminate();
  return recording;
}

}  // namespace sim
