#pragma once
// The simulated inertial sensor behind its Bluetooth serial module: a
// pseudo-terminal whose slave path the program opens as its serial port,
// served from the sensor's own thread on the project clock (base/clock.h).
//
// It streams 11-byte frames (0x55, type, 8 data bytes, sum of bytes 0..9
// modulo 256): at every tick a 0x51, a 0x52 (angular rates about x, y, z as
// signed 16-bit little-endian values, 2000/32768 deg/s per step) and a 0x53
// frame. It ticks at 10 Hz until it receives unlock (FF AA 69 88 B5) and then
// set rate (FF AA 03 code 00). The angular rate follows a scripted profile.
// Faults are injected before the frames of the next tick.
//
// The thread takes part in the passing of time, so under the virtual clock a
// test that takes part too (base::ClockParticipant) sees every frame due by
// the time it reads. All members may be called from any thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sim {

// A stretch of constant angular rate, deg/s about x, y and z.
struct RateSegment {
  double seconds;
  std::array<double, 3> rate_dps;
};

class SerialSensor {
 public:
  SerialSensor();  // opens the pseudo-terminal and starts streaming at 10 Hz
  ~SerialSensor();
  SerialSensor(const SerialSensor&) = delete;
  SerialSensor& operator=(const SerialSensor&) = delete;

  // The path the program opens.
  std::string path() const;

  // The segments play one after another from now on; the rate is 0 after them.
  void setProfile(const std::vector<RateSegment>& segments);

  // The output rate in Hz (10 until a set-rate command changed it).
  int rateHz() const;
  // Every 5-byte command received (FF AA ...), in order.
  std::vector<std::array<uint8_t, 5>> commands() const;
  // Angular-rate frames sent so far (those of bursts included).
  uint64_t gyroFramesSent() const;

  // ==== Faults ====
  // Silent: no frames at all (the program's wait for data runs out).
  void setSilent(bool silent);
  // The next tick starts with the last 6 bytes of a frame.
  void startMidFrame();
  // Bytes without a start byte before the next tick's frames.
  void injectGarbage(size_t bytes);
  // The next `frames` frames carry a wrong sum.
  void corruptChecksums(int frames);
  // The next `frames` angular-rate frames carry 0x55 in their unused bytes 8 and 9.
  void putStartBytesInData(int frames);
  // One frame of this type (outside 0x50..0x58) with a correct sum before the next tick's frames.
  void injectForeignType(uint8_t type);
  // At the next tick, at least `bytes` bytes of angular-rate frames at once.
  void injectBurst(size_t bytes);

  // A frame with a correct sum.
  static std::array<uint8_t, 11> frame(uint8_t type, const std::array<uint8_t, 8>& data);
  // The data bytes of an angular-rate frame for rates in deg/s (rounded, saturated).
  static std::array<uint8_t, 8> rateData(const std::array<double, 3>& rate_dps);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace sim
