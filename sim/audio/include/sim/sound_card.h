#pragma once
// The simulated sound card behind playrec's audio backend: a configurable
// device table, and one engine per stream that calls the stream's callback
// block after block on the project clock. Each device has its own clock (a
// drift in ppm); each stream starts with a skew of a few blocks. Inputs hear
// the room, a scripted source or silence; every output block is captured.
//
// Engines take part in the passing of time (base/clock.h): under the virtual
// clock a task that polls every 10 ms sees the audio advance block by block
// in the order real time would give, and no test waits for real time.
//
// Configure the card while no stream runs; the fault switches, the input
// source's data and the room's position may change at any time.

#include <portaudio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class Room;

struct SimDevice {
  std::string name;
  int max_inputs = 0;
  int max_outputs = 0;
  double clock_ppm = 0.0;  // this device's clock runs at (1 + ppm * 1e-6) of the nominal rate
  double low_input_latency_s = 0.005;
  double low_output_latency_s = 0.005;
};

// Calls of the backend a fault can be injected into.
enum class SoundCardCall { Initialize, OpenStream, StartStream, CloseStream };

// Everything written to the outputs of one stream, interleaved.
struct OutputCapture {
  int device;
  int channels;
  double sample_rate;
  double room_origin;  // room frame at which the first captured frame is heard (Room)
  std::vector<float> samples;
};

class SoundCard {
 public:
  // Fills an input block of a device: `frames` interleaved frames of
  // `channels` channels, the first being the stream's frame `first_frame`.
  using InputScript =
      std::function<void(int device, int64_t first_frame, int frames, int channels, float* block)>;

  struct Settings {
    int input_latency_frames = 256;  // each way; at least 32 (the room's interpolation needs it)
    int output_latency_frames = 256;
    int max_start_skew_blocks = 3;  // each stream starts 0 to this many blocks late
    uint32_t skew_seed = 1;
    int64_t capture_limit_frames = int64_t{1} << 21;  // per stream; later frames are not kept
  };

  // The default table: "Sim Duplex 8x8" (default input and output), "Sim Mic
  // Box" (4 in), "Sim Speaker Box" (16 out), "Sim Headphones" (2 out) and a
  // device with a 40-character name (2 in, 2 out).
  SoundCard();
  explicit SoundCard(const Settings& settings);
  ~SoundCard();  // closes what is open and uninstalls itself
  SoundCard(const SoundCard&) = delete;
  SoundCard& operator=(const SoundCard&) = delete;

  // Puts this card behind playrec (playrec_backend_install).
  void install();

  // The table takes effect at the next initialisation.
  void setDevices(const std::vector<SimDevice>& devices, int default_input, int default_output);
  void setClockPpm(int device, double ppm);
  // Opens of the device fail from now on; it leaves the table at the next initialisation.
  void unplug(int device);

  // Inputs hear the room when one is set, else the script, else silence. The
  // room's sample rate is the card's time base. The room must outlive the card's use of it.
  void setRoom(Room* room);
  void setInputScript(InputScript script);

  // The next `times` calls of `call` fail with `error`.
  void failNext(SoundCardCall call, PaError error, int times = 1);
  // Streams started from now on stop calling their callback after this many
  // blocks (a stalled stream); negative: never.
  void stallAfterBlocks(int64_t blocks);
  // Streams started from now on hand their callback no input buffer.
  void dropInputBuffers(bool drop);

  // The captures of every stream opened with outputs, in opening order.
  std::vector<OutputCapture> captures() const;
  // Frames handed to the callback so far by each open stream, in opening order.
  std::vector<uint64_t> frameCounters() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace sim
