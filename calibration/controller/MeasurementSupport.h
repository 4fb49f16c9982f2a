#pragma once
// What the controller's operations share (namespace controllersupport): the
// alerts, the program's name in fatal messages and the window's title,
// refreshes of the Measurement page and the analysis views, the excitation
// filters, and the box's preparation for a measurement with its restore.

#include <cstdint>

#include "CALDelegate.h"

namespace controllersupport {

// Modal boxes with the information icon and the one button "OK".
void showError(const juce::String& message);  // "ERROR!"
void showOfflineAlert();                      // "Alert": restart with VOQ connected
// "Failed to start soundcard:" with why the stream's start failed (code:
// playrec_start's result).
void showStartFailure(const PlayrecState& stream, int32_t code);

// The name fatal messages start with.
juce::String programName();
// The main window's title while the project has no file: the program's
// name, and " - offline" without a box.
juce::String titleWithoutProjectFile(bool connected);
// A failing library call or an inconsistency of the program: a line on the
// error stream with the program's name, then the end of the program.
[[noreturn]] void fatal(const char* what, int code);

// Marks the measurement buffer as replaced: a new serial the saved
// project's measurement cannot have.
void noteNewMeasurementData();

void refreshMeasurementPage(CALDelegate& delegate);
void showPeakLevel(CALDelegate& delegate, int meterKind, float peakDbfs);

// Runs samples in place through loudspeaker s's excitation filter from a
// cleared filter state; the state is left in the program-wide record.
void filterExcitation(int speaker, float* samples, int64_t count);

// Submits loudspeaker s's recording at microphone `mic` (one segment of the
// pair) to a calibration-library pair: against the sweep, or, with the
// loudspeaker's low cut, against the pair's excitation with the sweep as the
// filter played it for reference; the sweep is the pair's excitation again
// afterwards. The level is the loudspeaker's and the sweep's gain less the
// microphone's. The library's result.
int submitRecording(CalState* cal, CalBuffers* buffers, const MeasurementSettings& m, int speaker, int mic,
                    float* sweep, const float* recording);

// ==== The box during a measurement ====

// The box's measurement modes: normal operation, and the mode that routes
// its analog input to one output alone.
constexpr int kNormalOperation = 0;
constexpr int routingMode(int32_t output) { return output + 2; }

// Sets the box's measurement mode; the device library's result.
int writeMeasurementMode(int mode);
// The same, through the device-error dialog until it succeeds or the box is
// gone.
void setMeasurementModeRetrying(CALDelegate& delegate, int mode);

// Preset 0's processing off, the low- and high-pass cells of the live
// loudspeakers sent as Off, the measurement's sub overhead when it differs
// from the mixer's, and the excitation routed to `output`; communication
// failures go through the device-error dialog and are retried while the box
// stays open.
void prepareDevice(CALDelegate& delegate, int32_t output);
// Normal operation, preset 0's switches, the cells and the sub overhead of
// the mixer again, retried the same way.
void restoreDevice(CALDelegate& delegate);

}  // namespace controllersupport
