// The stream callbacks. They run on the audio threads: no allocation, no
// locks, no I/O. Each shared field is loaded once and stored once per block.

#include <algorithm>
#include <cstring>

#include "playrec.h"

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

int64_t outputChannels(const PlayrecState& s) { return int64_t{s.output_offset} + s.play_channels; }

void silence(const PlayrecState& s, float* out, int64_t frames) {
  if (out) std::memset(out, 0, sizeof(float) * static_cast<size_t>(frames * outputChannels(s)));
}

// Counts the block into the pre-roll when the pre-roll still runs.
bool inPreroll(PlayrecState& s, int64_t frames) {
  const uint64_t count = static_cast<uint64_t>(s.preroll_count.load(relaxed));
  if (count >= static_cast<uint64_t>(s.preroll_frames)) return false;
  s.preroll_count.store(static_cast<int64_t>(count + static_cast<uint64_t>(frames)), relaxed);
  return true;
}

// Keeps rec_channels channels after input_offset of each frame, up to the
// buffer's end; rec_pos grows by the whole block in any case.
void recordBlock(PlayrecState& s, const float* in, int64_t frames) {
  const int64_t channels = s.rec_channels;
  if (channels <= 0) return;
  const int64_t pos = s.rec_pos.load(relaxed);
  const int64_t total = s.rec_buffer ? s.rec_frames * channels : 0;
  const int64_t fitting = std::clamp<int64_t>(total - pos, 0, frames * channels);
  const int64_t stride = s.input_offset + channels;
  // rec_pos and the buffer's end are whole frames, so whole frames fit.
  for (int64_t i = 0; i < fitting; i += channels)
    std::memcpy(s.rec_buffer + pos + i, in + (i / channels) * stride + s.input_offset,
                sizeof(float) * channels);
  s.rec_pos.store(pos + frames * channels, relaxed);
}

void copyPlayback(const PlayrecState& s, float* out, int64_t from, int64_t count) {
  if (!out || count <= 0) return;
  if (s.play_buffer)
    std::memcpy(out, s.play_buffer + from, sizeof(float) * count);
  else
    std::memset(out, 0, sizeof(float) * count);
}

// The payload of one block, packed play_channels per frame; restarts at the
// buffer's start within the block when the second pass is pending.
void playPayload(PlayrecState& s, float* out, int64_t frames) {
  const int64_t wanted = frames * s.play_channels;
  const int64_t total = s.play_frames * s.play_channels;
  const int64_t pos = s.play_pos.load(relaxed);
  const int64_t fromFirst = std::clamp<int64_t>(total - pos, 0, wanted);
  copyPlayback(s, out, pos, fromFirst);
  int64_t written = fromFirst;
  int64_t next = pos + wanted;
  if (written < wanted && s.repeat_pending.load(relaxed)) {
    const int64_t fromSecond = std::min(wanted - written, std::max<int64_t>(total, 0));
    copyPlayback(s, out ? out + written : nullptr, 0, fromSecond);
    written += fromSecond;
    next = fromSecond;
    s.repeat_pending.store(0, relaxed);
  }
  if (out && written < wanted) std::memset(out + written, 0, sizeof(float) * (wanted - written));
  s.play_pos.store(next, relaxed);
}

// Spreads each frame to output_offset silent channels followed by its
// payload, from the last frame backwards so it works in place.
void spreadOffset(const PlayrecState& s, float* out, int64_t frames) {
  const int64_t offset = s.output_offset;
  if (!out || offset <= 0) return;
  const int64_t payload = s.play_channels;
  for (int64_t f = frames - 1; f >= 0; --f) {
    float* frame = out + f * (offset + payload);
    std::memmove(frame + offset, out + f * payload, sizeof(float) * payload);
    std::memset(frame, 0, sizeof(float) * offset);
  }
}

void markDoneWhenComplete(PlayrecState& s) {
  if (s.rec_pos.load(relaxed) >= s.rec_frames * s.rec_channels &&
      s.play_pos.load(relaxed) >= s.play_frames * s.play_channels)
    s.done.store(1, std::memory_order_release);
}

void playBlock(PlayrecState& s, float* out, int64_t frames) {
  playPayload(s, out, frames);
  markDoneWhenComplete(s);
  spreadOffset(s, out, frames);
}

}  // namespace

extern "C" {

int playrec_callback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                     PaStreamCallbackFlags, void* user_data) {
  auto& s = *static_cast<PlayrecState*>(user_data);
  auto* out = static_cast<float*>(output);
  const auto n = static_cast<int64_t>(frames);
  if (inPreroll(s, n)) {
    silence(s, out, n);
    return 0;
  }
  if (!input && s.rec_channels > 0) {
    // Reported by playrec_stop on the worker's side; the stream keeps running silent.
    silence(s, out, n);
    s.callback_error.store(PLAYREC_CALLBACK_NO_INPUT, relaxed);
    s.done.store(1, std::memory_order_release);
    return 0;
  }
  recordBlock(s, static_cast<const float*>(input), n);
  playBlock(s, out, n);
  return 0;
}

// Split streams: the output callback moves the handshake 0 -> 1 after the
// pre-roll and 2 -> 3 when it starts playing; the input callback moves it
// 1 -> 2. Each change is a single store by one side.
int playrec_callback_output(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                            PaStreamCallbackFlags, void* user_data) {
  auto& s = *static_cast<PlayrecState*>(user_data);
  auto* out = static_cast<float*>(output);
  const auto n = static_cast<int64_t>(frames);
  if (!out) return 0;
  switch (s.handshake.load(std::memory_order_acquire)) {
    case 0:
      if (!inPreroll(s, n)) s.handshake.store(1, std::memory_order_release);
      silence(s, out, n);
      return 0;
    case 1:
      silence(s, out, n);
      return 0;
    case 2:
      s.handshake.store(3, std::memory_order_release);
      [[fallthrough]];
    default:
      playBlock(s, out, n);
      return 0;
  }
}

int playrec_callback_input(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                           PaStreamCallbackFlags, void* user_data) {
  auto& s = *static_cast<PlayrecState*>(user_data);
  if (!input) return 0;
  switch (s.handshake.load(std::memory_order_acquire)) {
    case 1:
      s.handshake.store(2, std::memory_order_release);
      return 0;
    case 3:
      recordBlock(s, static_cast<const float*>(input), static_cast<int64_t>(frames));
      return 0;
    default:
      return 0;
  }
}

}  // extern "C"
