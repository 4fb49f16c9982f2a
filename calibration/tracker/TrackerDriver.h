#pragma once
// The head tracker's system-exclusive protocol over a MidiDuplex link.
//
// Every message, both ways, is F0, the manufacturer identifier 00 21 42, a
// command byte, 7-bit payload bytes, F7. The parser gets the bytes between F0
// and F7 (L of them): index 3 is the command, the payload starts at index 4.
// Received messages are recognised by their shape alone; the manufacturer
// bytes are not compared.
//
// Decoding runs on the MIDI input thread and reports to one Tracker::Listener,
// the driver itself, which forwards every report to its own listeners in the
// order they were added. State changes, the settings query and every send run
// on the message thread. Listeners are added before the ports first open and
// are never removed.

#include <atomic>
#include <cstdint>
#include <vector>

#include "MidiDuplex.h"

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

// The messages the program sends, F0 to F7.
inline constexpr uint8_t kSettingsQuery[] = {0xF0, 0x00, 0x21, 0x42, 0x02, 0x03, 0x04, 0x11, 0xF7};
inline constexpr uint8_t kStartSettings[] = {0xF0, 0x00, 0x21, 0x42, 0x00, 0x00,
                                             0x08, 0x01, 0x01, 0x03, 0x40, 0xF7};
inline constexpr uint8_t kParam4Write[] = {0xF0, 0x00, 0x21, 0x42, 0x00, 0x04, 0x02, 0xF7};
inline constexpr uint8_t kCommand01[] = {0xF0, 0x00, 0x21, 0x42, 0x01, 0x00, 0x01, 0xF7};

}  // namespace Tracker

namespace Midi {

class TrackerDriver : public MidiDuplex, public Tracker::Listener {
 public:
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void trackerOrientationChanged(float yaw, float pitch, float roll) = 0;
    virtual void trackerQuaternionChanged(float a, float b, float c, float d) = 0;
    virtual void trackerMatrixChanged(const float*) {}
    virtual void trackerRateChanged(int) {}
    virtual void trackerSettingsChanged(const Tracker::Settings*) {}
    // The link's new state, 0 to 3; on the message thread.
    virtual void trackerStateChanged(int state) = 0;
  };

  TrackerDriver(std::string primaryName, std::string alternativeName,
                std::shared_ptr<PortBackend> backend = installedPortBackend());
  ~TrackerDriver() override;

  void addListener(Listener* listener) { listeners.push_back(listener); }

  // Sends one complete message (F0 to F7) when an output is open; else drops it.
  void sendSysEx(const uint8_t* bytes, size_t count);
  template <size_t N>
  void sendSysEx(const uint8_t (&bytes)[N]) {
    sendSysEx(bytes, N);
  }

  Tracker::Settings settings;

  // Tracker::Listener: forwarded to every listener.
  void trackerOrientationChanged(float yaw, float pitch, float roll) override;
  void trackerQuaternionChanged(float a, float b, float c, float d) override;
  void trackerMatrixChanged(const float* values) override;
  void trackerRateChanged(int rateCode) override;
  void trackerSettingsChanged(const Tracker::Settings* settings) override;

 protected:
  // The parser.
  void handleSysEx(const uint8_t* bytes, uint64_t count) override;
  // Sends the settings query on entering state 3, then tells the listeners.
  void connectionStateChanged() override;
  // Every unrecognised message, as the parser got it; does nothing here.
  virtual void trackerOtherMessage(const uint8_t* bytes, uint64_t count);

 private:
  bool decodeValues(const uint8_t* bytes, uint64_t count);
  void decodeSettings(const uint8_t* bytes, uint64_t count);
  void applySetting(uint8_t parameter, uint8_t value);

  std::vector<Listener*> listeners;
  Tracker::Listener* const trackerListener = this;  // where the parser reports
};

}  // namespace Midi
