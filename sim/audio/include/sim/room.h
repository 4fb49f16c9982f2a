#pragma once
// The simulated room behind the simulated sound card: the sound card's
// outputs feed the box (or, without a box, the loudspeakers directly); each
// box output drives a loudspeaker whose sound reaches each microphone through
// the response of the current microphone position; the microphones, with a
// noise floor, a gain and an optional cubic distortion, feed the sound card's
// inputs.
//
// Time is the room's sample clock. A stream's sample i sits at room position
// origin + i * ratio; positions between room samples are interpolated with a
// windowed sinc, so streams on drifting clocks see real drift. With equal
// rates, no drift and whole-sample origins every value is exact up to the
// rounding of the fast convolution that long responses go through.
//
// The sound-card engines call play(), capture() and endRecording();
// everything else is for tests, which set it up while no stream runs (the
// microphone position, the gain, the distortion and the routing may change at
// any time).

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/box_routing.h"

namespace sim {

// Adds a path to a response: a delta of `gain` at `delay_frames` (a fraction
// gives a windowed-sinc fractional delay). Taps grow as needed.
void addPath(std::vector<float>& taps, double delay_frames, float gain);

class Room {
 public:
  struct Settings {
    double sample_rate = 48000.0;
    int positions = 1;
    int microphones = 1;
    int first_input_channel = 0;  // sound-card input of microphone 0; the others follow
    int box_left_channel = 0;     // sound-card outputs wired to the box's analog inputs
    int box_right_channel = 1;
    int output_device = -1;  // device whose outputs reach the room; -1 every device
    int input_device = -1;   // device the microphones are wired to; -1 every device
    float microphone_gain_db = 0.0f;
    float noise_dbfs = -200.0f;        // RMS of the noise floor at each microphone, before the gain
    float cubic_distortion = 0.0f;     // see setCubicDistortion
    bool advance_each_stream = false;  // see setAdvanceEachStream
    uint32_t noise_seed = 1;
    float box_gain_db = 0.0f;
    int box_latency_frames = 0;
  };

  // One change of the measurement mode as the room applied it.
  struct ModeChange {
    int64_t room_frame;  // first room sample the mode applied to
    int mode;
  };

  explicit Room(const Settings& settings);
  ~Room();
  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;

  const Settings& settings() const;

  // Response from loudspeaker (box output) to microphone at a position, as
  // taps at the room rate. Responses not set are silence.
  void setResponse(int position, int loudspeaker, int microphone, const std::vector<float>& taps);
  void setPosition(int position) { position_.store(position); }
  int position() const { return position_.load(); }
  // Null: sound-card output j drives loudspeaker j. The routing must outlive its use.
  void setRouting(const BoxRouting* routing) { routing_.store(routing); }
  void setMicrophoneGainDb(float gain_db) { micGainDb_.store(gain_db); }
  // After the gain, each microphone sample y becomes y + amount * y^3: a sine
  // of amplitude A gains a third harmonic of amplitude amount * A^3 / 4.
  void setCubicDistortion(float amount) { cubicDistortion_.store(amount); }
  // On: after each stream that recorded, the microphone moves on to the next
  // position (after the last, back to the first), as with a user who measures
  // one position after another.
  void setAdvanceEachStream(bool on) { advanceEachStream_.store(on); }

  std::vector<ModeChange> modeLog() const;

  // ==== Sound-card side ====
  // A stream that recorded from `device` has ended.
  void endRecording(int device);
  // A sound-card output stream: sample i is heard at origin + i * ratio.
  int addOutput(int device, int channels, double origin, double ratio);
  void removeOutput(int handle);
  // The stream's next `frames` frames, interleaved.
  void play(int handle, const float* block, int frames);
  // Fills `frames` interleaved frames of `channels` inputs of `device`: sample
  // i (counted from first_frame) hears the room at origin + i * ratio.
  void capture(int device, int channels, double origin, double ratio, int64_t first_frame, int frames,
               float* block);

 private:
  struct Impl;
  std::atomic<int> position_{0};
  std::atomic<const BoxRouting*> routing_{nullptr};
  std::atomic<bool> advanceEachStream_;
  std::atomic<float> micGainDb_;
  std::atomic<float> cubicDistortion_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sim
