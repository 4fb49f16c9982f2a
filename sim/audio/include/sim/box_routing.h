#pragma once
// What the room model asks of the box between the sound card and the
// loudspeakers: its measurement mode, its normal routing of the two analog
// inputs, and preset 0's trim with the per-output gain, delay and polarity.
// The room reads it once per audio block from the sound-card engine's thread,
// so every answer must be safe to give while the box is being written.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace sim {

constexpr int kBoxOutputs = 16;

struct BoxOutputTrim {
  float gain_db = 0.0f;  // -infinity: the output is off
  float delay_ms = 0.0f;
  bool inverted = false;
};

class BoxRouting {
 public:
  virtual ~BoxRouting() = default;
  // Mode 2 + o sends the left analog input to output o alone; any other mode
  // is normal operation.
  virtual int measurementMode() const = 0;
  // Normal operation: bit o set when the left (right) input drives output o.
  virtual uint16_t leftMap() const = 0;
  virtual uint16_t rightMap() const = 0;
  // Preset 0's trim switch: when set, each output gets its gain, delay and polarity.
  virtual bool trimEnabled() const = 0;
  virtual BoxOutputTrim outputTrim(int output) const = 0;
};

// A box whose answers a test sets directly.
class ScriptedBoxRouting : public BoxRouting {
 public:
  int measurementMode() const override { return mode_.load(); }
  uint16_t leftMap() const override { return left_.load(); }
  uint16_t rightMap() const override { return right_.load(); }
  bool trimEnabled() const override { return trim_.load(); }
  BoxOutputTrim outputTrim(int output) const override;

  void setMeasurementMode(int mode) { mode_.store(mode); }
  void setMaps(uint16_t left, uint16_t right) {
    left_.store(left);
    right_.store(right);
  }
  void setTrimEnabled(bool on) { trim_.store(on); }
  // Only while no stream runs.
  void setOutputTrim(int output, const BoxOutputTrim& trim);

 private:
  std::atomic<int> mode_{0};
  std::atomic<uint16_t> left_{1};
  std::atomic<uint16_t> right_{2};
  std::atomic<bool> trim_{false};
  std::array<BoxOutputTrim, kBoxOutputs> trims_{};
};

}  // namespace sim
