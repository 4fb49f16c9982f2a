#pragma once
// The simulated MIDI head tracker behind the MIDI seam (midi_port.h).
//
// It lists its ports by presence mode, logs every message the program sends
// it, answers the settings query with a settings report and, once it has
// received the start settings, streams orientation reports along a scripted
// trajectory. Its replies and reports come from a thread of its own, as a real
// MIDI input thread would deliver them; tests can also deliver any bytes
// (faults included) and a stress mode that delivers without pause while the
// program closes its ports. Time is real time, like the framework's timers
// the link runs on.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "midi_port.h"

namespace sim {

using MidiBytes = std::vector<uint8_t>;

inline constexpr char kTrackerPortName[] = "Head Tracker";
inline constexpr char kBootloaderPortName[] = "Supperware Bootloader";

enum class TrackerPresence {
  Absent,          // no ports
  Normal,          // output and input "Head Tracker"
  Bootloader,      // output and input "Supperware Bootloader"; answers nothing
  OutputOnly,      // an output "Head Tracker" only
  InputOnly,       // an input "Head Tracker" only
  DuplicateNames,  // two outputs and two inputs "Head Tracker"
  BothNames,       // "Supperware Bootloader" ports listed before "Head Tracker" ports
};

// Canned messages of the faults a tracker (or a foreign device) may send.
enum class TrackerFault {
  MalformedLength,      // an orientation report one value byte short
  OddSettingsReport,    // a settings report with an odd count of bytes between F0 and F7
  ForeignManufacturer,  // a well-formed orientation report with another manufacturer identifier
  NonSysEx,             // a controller change
  ShorterThanTwoBytes,  // a lone F0
  Empty,                // no bytes at all
};

struct TrackerAngles {
  float yaw = 0.0f;  // radians, as the tracker sends them
  float pitch = 0.0f;
  float roll = 0.0f;
};

// The angles at `seconds` after streaming began.
using TrackerTrajectory = std::function<TrackerAngles(double seconds)>;

// The default: the head turns slowly left and right, yaw 30 degrees either
// way once every eight seconds, from straight ahead; pitch and roll stay 0.
TrackerAngles headSweep(double seconds);
// A head that keeps still at these angles.
TrackerTrajectory stillHead(TrackerAngles angles = {});

// ---- The protocol's bytes, built independently of the program's parser ----

// A value in radians, -4 <= v < 4 (clamped), as two 7-bit bytes, high first.
std::array<uint8_t, 2> encodeTrackerValue(float value);
MidiBytes orientationReport(const TrackerAngles& angles);
MidiBytes quaternionReport(float w, float x, float y, float z);
MidiBytes matrixReport(const std::array<float, 9>& values);
MidiBytes faultMessage(TrackerFault fault);

extern const MidiBytes kTrackerSettingsQuery;   // F0 00 21 42 02 03 04 11 F7
extern const MidiBytes kTrackerStartSettings;   // F0 00 21 42 00 00 08 01 01 03 40 F7
extern const MidiBytes kTrackerParam4Write;     // F0 00 21 42 00 04 02 F7
extern const MidiBytes kTrackerCommand01;       // F0 00 21 42 01 00 01 F7
extern const MidiBytes kTrackerSettingsReport;  // F0 00 21 42 42 03 01 04 03 11 07 F7

struct TrackerLogEntry {
  std::string port;  // identifier of the output it came through
  MidiBytes bytes;
};

class HeadTracker final : public Midi::PortBackend {
 public:
  explicit HeadTracker(TrackerPresence presence = TrackerPresence::Normal);
  ~HeadTracker() override;
  HeadTracker(const HeadTracker&) = delete;
  HeadTracker& operator=(const HeadTracker&) = delete;

  // ---- Presence ----
  // Replaces the listed ports. Ports open before keep working only when
  // their identifier is listed again.
  void setPresence(TrackerPresence presence);
  // Lists these ports instead (name rules in tests). A port named
  // "Supperware Bootloader" behaves as the bootloader, any other as the tracker.
  void setPorts(Midi::PortList outputs, Midi::PortList inputs);
  // The tracker leaves the lists at once; its open ports go dead (sends are
  // lost, nothing arrives) and streaming ends.
  void unplug();
  // Makes opening fail (the backend returns no port).
  void setOpenFailures(bool outputsFail, bool inputsFail);

  // ---- Behaviour ----
  void setSettingsReport(MidiBytes report);            // the answer to the query
  void setReportRate(double reportsPerSecond);         // default 50
  void setTrajectory(TrackerTrajectory trajectory);    // default: headSweep
  void setExtraReports(bool quaternion, bool matrix);  // sent after each orientation report
  void stopStreaming();  // fault: the reports stop until the next start settings
  bool isStreaming() const;

  // ---- Messages to the program ----
  // Queues bytes for delivery to every started input of this tracker.
  void deliver(MidiBytes bytes);
  void deliver(TrackerFault fault) { deliver(faultMessage(fault)); }
  // Waits until everything queued so far has been delivered (or dropped).
  bool waitUntilDelivered(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
  // Delivers a mix of reports, other messages and short ones from a further
  // thread, without pause, until stopStress().
  void startStress();
  void stopStress();
  // Calls made into the program's input callbacks so far.
  uint64_t deliveredCount() const;

  // ---- What the program did ----
  std::vector<TrackerLogEntry> log() const;
  std::vector<MidiBytes> receivedMessages() const;  // the log's bytes, in order
  void clearLog();
  std::vector<std::string> openOutputs() const;  // identifiers, in opening order
  std::vector<std::string> openInputs() const;
  std::vector<std::string> startedInputs() const;

  // ---- Midi::PortBackend ----
  Midi::PortList listOutputs() override;
  Midi::PortList listInputs() override;
  std::unique_ptr<Midi::OutputPort> openOutput(const std::string& identifier) override;
  std::unique_ptr<Midi::InputPort> openInput(const std::string& identifier,
                                             Midi::InputCallback& callback) override;

  class Core;

 private:
  std::shared_ptr<Core> core;
};

}  // namespace sim
