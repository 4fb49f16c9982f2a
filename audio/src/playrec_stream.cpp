// Set-up, start and stop of the streams.

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "playrec_internal.h"

namespace {

// Prepares a PlayrecState for playback and recording, then opens, starts and closes the PortAudio
// streams that work on it. Playback set-up comes before recording set-up, which takes its length
// and default channel count from the playback fields. playrec_start then opens either one stream
// for both directions or an input and an output stream side by side. The callbacks receive the
// state itself, so the set-up calls refuse to replace its buffers while one of the three stream
// fields is set. playrec_stop closes the streams and clears those fields, which makes a new set-up
// possible.
bool streamOpen(const PlayrecState& s) { return s.stream || s.input_stream || s.output_stream; }

// True, after saying so on stderr, when a stream of the state is open.
bool refuseWhileOpen(const PlayrecState& s, const char* function) {
  if (!streamOpen(s)) return false;
  std::fprintf(stderr, "Error: %s(): a stream is still open.\n", function);
  return true;
}

// A zeroed buffer of frames x channels floats; null when the size does not fit
// or the allocation fails.
float* allocateSamples(int64_t frames, int32_t channels) {
  const auto count = static_cast<uint64_t>(frames) * static_cast<uint64_t>(channels);
  // The product wraps modulo 2^64, and dividing it back shows this: 2^62 frames of 4 channels give
  // 0, and 0 / 4 is not 2^62. The division needs at least 1 channel, and a negative frame count
  // would become a huge one, so callers sort out both cases first.
  if (count / static_cast<uint64_t>(channels) != static_cast<uint64_t>(frames) ||
      count > std::numeric_limits<size_t>::max() / sizeof(float))
    return nullptr;
  return static_cast<float*>(std::calloc(static_cast<size_t>(count), sizeof(float)));
}

// A start's refusal of its own: printed, and kept in the state for the
// caller's message. Returns -1.
__attribute__((format(printf, 2, 3))) int32_t refuseStart(PlayrecState& s, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // A text longer than start_problem is cut to fit and still ends in a null character.
  std::vsnprintf(s.start_problem, sizeof s.start_problem, format, args);
  va_end(args);
  std::fprintf(stderr, "%s\n", s.start_problem);
  return -1;
}

// Fills stream parameters for a device; -1 when the device has no
// information or fewer channels than asked for.
int32_t deviceParameters(PlayrecState& s, PaStreamParameters& p, int32_t device, int32_t channels,
                         bool input) {
  const char* const direction = input ? "input" : "output";
  const PaDeviceInfo* info = playrec_device_info(device);
  if (!info) return refuseStart(s, "No information on the %s device (%d).", direction, device);
  const int available = input ? info->maxInputChannels : info->maxOutputChannels;
  // The channels asked for include the offset on the device: 2 channels at offset 2 need a device
  // with 4.
  if (available < channels)
    return refuseStart(s, "Device does not support enough %s channels!\n  (max%sChannels = %d)", direction,
                       input ? "Input" : "Output", available);
  p.device = device;
  p.channelCount = channels;
  p.sampleFormat = paFloat32;
  p.suggestedLatency = input ? info->defaultLowInputLatency : info->defaultLowOutputLatency;
  p.hostApiSpecificStreamInfo = nullptr;
  return 0;
}

// The state goes along as the callback's user data, so it must stay at its address until the
// stream is closed.
PaError openStream(PlayrecState& s, PaStream** stream, const PaStreamParameters* input,
                   const PaStreamParameters* output, uint32_t framesPerBuffer, PaStreamCallback* callback) {
  const auto& pa = playrec::backend();
  const PaError error =
      pa.open_stream(pa.self, stream, input, output, s.sample_rate, framesPerBuffer, paNoFlag, callback, &s);
  // A field left set after a failed open would make streamOpen report a stream that does not exist
  // and block later set-ups.
  if (error != paNoError) {
    *stream = nullptr;
    playrec::printError(error);
  }
  return error;
}

PaError startStream(PaStream* stream) {
  const auto& pa = playrec::backend();
  const PaError error = pa.start_stream(pa.self, stream);
  if (error != paNoError) playrec::printError(error);
  return error;
}

// Closes a stream and clears its field; false (field kept) when the close fails.
bool closeStream(PaStream*& stream) {
  // A null field counts as closed, so playrec_stop can go through all three fields whichever mode
  // was used.
  if (!stream) return true;
  const auto& pa = playrec::backend();
  const PaError error = pa.close_stream(pa.self, stream);
  if (error != paNoError) {
    playrec::printError(error);
    return false;
  }
  stream = nullptr;
  return true;
}

}  // namespace

namespace playrec {

void printError(PaError code) {
  std::fprintf(stderr,
               "An error occurred while using the portaudio stream\nError number: %d\nError message: %s\n",
               code, Pa_GetErrorText(code));
}

}  // namespace playrec

extern "C" {

void playrec_print_error(PaError code) { playrec::printError(code); }

// Copies the samples with the gain applied, so the caller keeps its own array. Returns 0, -1 while
// a stream is open, -3 for a negative channel count, or -2 when there is no memory; -1 and -3
// leave the state as it was.
int32_t playrec_setup_playback_from_buffer(PlayrecState* state, const float* samples, int64_t frames,
                                           int32_t channels, float sample_rate, float gain_db) {
  PlayrecState& s = *state;
  if (refuseWhileOpen(s, "playrec_setup_playback_from_buffer")) return -1;
  if (channels < 0) return -3;
  std::free(s.play_buffer);
  s.play_buffer = nullptr;
  s.play_channels = channels;
  s.play_frames = frames;
  s.play_pos = 0;
  s.sample_rate = sample_rate;
  s.done = 0;
  s.output_offset = 0;
  // Without samples the frame and channel counts stay set, so playrec_setup_recording can still
  // take its length from them.
  if (!samples || frames <= 0 || channels == 0) return 0;

  s.play_buffer = allocateSamples(frames, channels);
  if (!s.play_buffer) {
    // Callbacks must not see a length without a buffer.
    s.play_frames = 0;
    s.play_channels = 0;
    return -2;
  }
  // Decibels become an amplitude factor: 0 dB gives 1, 20 dB gives 10, -20 dB gives 0.1. The
  // scaled samples are not clipped here.
  const float gain = std::pow(10.0f, 0.05f * gain_db);
  // This product cannot overflow, since allocateSamples has already refused sizes that would.
  const int64_t count = frames * channels;
  for (int64_t i = 0; i < count; ++i) s.play_buffer[i] = samples[i] * gain;
  return 0;
}

// Works on the main state. A negative length turns recording on and any other turns it off; its
// size is not used, because the recording is as long as the playback.
int32_t playrec_setup_recording(int64_t length, int32_t channels, int32_t input_offset, int32_t flags,
                                float sample_rate) {
  PlayrecState& s = *playrec_main_state();
  const bool on = length < 0;
  // Both directions run at the one sample_rate in the state, so a recording at another rate than
  // the prepared playback is refused before anything changes.
  if (on && (s.play_frames == 0 || (s.play_frames > 0 && sample_rate != s.sample_rate))) return -3;
  if (on && input_offset < 0) return -3;
  if (refuseWhileOpen(s, "playrec_setup_recording")) return -1;
  std::free(s.rec_buffer);
  s.rec_buffer = nullptr;
  s.rec_pos = 0;
  s.done = 0;
  // Cleared for both outcomes, so that split or repeat mode from an earlier set-up does not carry
  // over into plain playback.
  s.split_streams = 0;
  s.handshake = 0;
  s.repeat = 0;
  s.repeat_pending = 0;
  if (!on) {
    s.rec_channels = 0;
    s.rec_frames = 0;
    s.input_offset = 0;
    return 0;
  }

  s.rec_channels = channels < 0 ? s.play_channels : channels;
  s.rec_frames = s.play_frames;
  s.sample_rate = sample_rate;
  s.input_offset = input_offset;
  if (flags & PLAYREC_SPLIT_STREAMS) s.split_streams = 1;
  if (flags & PLAYREC_REPEAT) {
    s.repeat = 1;
    s.repeat_pending = 1;
    // Repeat mode doubles the room: 48000 played frames give a recording of 96000.
    s.rec_frames *= 2;
  }
  if (s.rec_frames < 1 || s.rec_channels == 0) return 0;
  s.rec_buffer = allocateSamples(s.rec_frames, s.rec_channels);
  if (!s.rec_buffer) {
    // With rec_channels at 0, playrec_start leaves the input side out.
    s.rec_frames = 0;
    s.rec_channels = 0;
    return -2;
  }
  return 0;
}

// Returns 0, -1 for a refusal of its own, or PortAudio's error code. When an open or a start
// fails, streams already opened stay in the state, and playrec_stop must close them before another
// start is accepted.
int32_t playrec_start(PlayrecState* state, uint32_t frames_per_buffer, int32_t preroll_frames) {
  PlayrecState& s = *state;
  // An old refusal left here would hide this start's PortAudio error in playrec_start_error_text.
  s.start_problem[0] = '\0';
  if (streamOpen(s)) return refuseStart(s, "Error: %s(): a stream is still open.", "playrec_start");
  const auto& pa = playrec::backend();
  if (s.input_device < 0) s.input_device = pa.get_default_input_device(pa.self);
  if (s.output_device < 0) s.output_device = pa.get_default_output_device(pa.self);

  PaStreamParameters input{};
  PaStreamParameters output{};
  if (deviceParameters(s, input, s.input_device, s.rec_channels + s.input_offset, true) != 0) return -1;
  if (deviceParameters(s, output, s.output_device, s.play_channels + s.output_offset, false) != 0) return -1;
  // A null pointer leaves that direction out of the stream.
  const PaStreamParameters* in = s.rec_channels >= 1 ? &input : nullptr;
  const PaStreamParameters* out = s.play_channels >= 1 ? &output : nullptr;

  s.repeat_pending = s.repeat;
  PaError error;
  if (s.split_streams) {
    error = openStream(s, &s.input_stream, in, nullptr, frames_per_buffer, playrec_callback_input);
    if (error == paNoError)
      error = openStream(s, &s.output_stream, nullptr, out, frames_per_buffer, playrec_callback_output);
  } else {
    error = openStream(s, &s.stream, in, out, frames_per_buffer, s.callback);
  }
  if (error != paNoError) return error;

  // The counters must be reset before startStream, because a callback may run as soon as its
  // stream starts.
  s.preroll_frames = preroll_frames;
  s.preroll_count = 0;
  s.done = 0;
  s.rec_pos = 0;
  s.play_pos = 0;
  s.handshake = 0;
  s.callback_error = PLAYREC_CALLBACK_OK;

  if (s.split_streams) {
    error = startStream(s.input_stream);
    if (error == paNoError) error = startStream(s.output_stream);
  } else {
    error = startStream(s.stream);
  }
  return error;
}

const char* playrec_start_error_text(const PlayrecState* state, int32_t code) {
  // A refusal's -1 is no PortAudio code, so the stored text goes first. It lies inside the state,
  // and the next start overwrites it.
  return state->start_problem[0] != '\0' ? state->start_problem : Pa_GetErrorText(code);
}

void playrec_stop(PlayrecState* state) {
  PlayrecState& s = *state;
  const bool wasOpen = streamOpen(s);
  // The first failed close ends the call with done unchanged and the remaining fields still set,
  // so a later call can try again.
  if (!closeStream(s.input_stream) || !closeStream(s.output_stream) || !closeStream(s.stream)) return;
  // Tied to wasOpen so that a second stop does not print the same message again.
  if (wasOpen && s.callback_error.load() == PLAYREC_CALLBACK_NO_INPUT)
    std::fprintf(stderr, "NULL buffer passed to audio callback!\n");
  s.done = 1;
}

}  // extern "C"
