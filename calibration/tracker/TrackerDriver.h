#pragma once
// The head tracker's system-exclusive protocol over a MidiDuplex link: the
// reports are read by Tracker::readSysEx (tracker_sysex.h), the messages the
// program sends are below.
//
// Decoding runs on the MIDI input thread and reports to one Tracker::Listener,
// the driver itself, which forwards every report to its own listeners in the
// order they were added. State changes, the settings query and every send run
// on the message thread. Listeners are added before the ports first open and
// are never removed.

#include <cstdint>
#include <vector>

#include "MidiDuplex.h"
#include "tracker_sysex.h"

namespace Tracker {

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
  // Tracker::readSysEx.
  void handleSysEx(const uint8_t* bytes, uint64_t count) override;
  // Sends the settings query on entering state 3, then tells the listeners.
  void connectionStateChanged() override;
  // Every unrecognised message, as the parser got it; does nothing here.
  virtual void trackerOtherMessage(const uint8_t* bytes, uint64_t count);

 private:
  std::vector<Listener*> listeners;
  Tracker::Listener* const trackerListener = this;  // where the parser reports
};

}  // namespace Midi
