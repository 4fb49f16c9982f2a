#pragma once
// The head tracker's system-exclusive reports, read from their bytes.
//
// Every message, both ways, is F0, the manufacturer identifier 00 21 42, a
// command byte, 7-bit payload bytes, F7. The reader gets the bytes between
// F0 and F7 (L of them): index 3 is the command, the payload starts at index
// 4. Messages are recognised by their shape alone; the manufacturer bytes
// are not compared.
//
// The reader runs on the MIDI input thread and reports to one
// Tracker::Listener; the settings record is also read on other threads.

#include <atomic>
#include <cstdint>

namespace Tracker {

// The tracker's settings as last reported. Written on the MIDI input thread
// and (param4Low) by the start sequence on the message thread, hence atomic.
struct Settings {
  std::atomic<bool> param4Low{false};        // parameter 4 with bits 0 and 1 set
  std::atomic<bool> param3Bit4{false};       // bit 4 of parameter 3
  std::atomic<bool> param3Bit3Clear{false};  // parameter 3 with bit 3 clear
  std::atomic<bool> param4Bits2And4{false};  // parameter 4 with bits 2 and 4 set
  std::atomic<bool> param4Bits3And4{false};  // parameter 4 with bits 3 and 4 set
  std::atomic<int> param17State{0};          // low bits of parameter 17: 7 gives 2, 6 gives 1, else 0
  std::atomic<int> rateCode{0};              // 0 to 5, from parameter 3 or 5
};

class Listener {
 public:
  virtual ~Listener() = default;
  // Angles in radians as received (yaw, pitch, roll).
  virtual void trackerOrientationChanged(float yaw, float pitch, float roll) = 0;
  virtual void trackerQuaternionChanged(float a, float b, float c, float d) = 0;
  // Nine values in message order, valid during the call.
  virtual void trackerMatrixChanged(const float* values) = 0;
  virtual void trackerRateChanged(int rateCode) = 0;
  // The live record, valid during the call.
  virtual void trackerSettingsChanged(const Settings* settings) = 0;
  virtual void trackerRateSixReceived() {}
};

// A 14-bit two's-complement value, high 7 bits first, in units of 2^-11
// radians: -4.0 to 3.99951171875.
float decodeValue(uint8_t high, uint8_t low);

// What a message was.
enum class Report {
  other,        // none of the reports below: nothing reported, the settings untouched
  orientation,  // command 40, sub-type 00, L 11: three values
  quaternion,   // command 40, sub-type 01, L 13: four values
  matrix,       // command 40, sub-type 02, L 23: nine values
  settings,     // command 42, L even and at least 6: (parameter, value) pairs from index 4
};

// Reads one message of `count` bytes (those between F0 and F7) into the
// listener's calls and the settings record. Every length is checked before
// an index is read.
Report readSysEx(const uint8_t* bytes, uint64_t count, Settings& settings, Listener& listener);

}  // namespace Tracker
