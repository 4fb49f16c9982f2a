#pragma once
// One pass of sending the mixer record to the box: every field that differs
// from what the box was last given is written, one device operation per
// field or field group, in a fixed order.

#include "dsp_params.h"
#include "project_state.h"
#include "voq.h"

// Writes the fields of `sent` that differ from `deviceCopy` (integers by
// value, reals when not equal, so a NaN always counts as changed). Before
// its output is compared each subwoofer takes the loudspeaker size the box
// reported (`deviceCalibration`), loudspeaker 15 is LARGE, and with
// ch2_uses_ch1_del loudspeaker 1 takes the delay of loudspeaker 0; these
// changes stay in `sent`. Cells 0..9 go out with the box's type (a type
// beyond the library's as Off, with a warning) and clamped into the box's
// ranges, as do the crossovers (a warning each when that changed them). A
// value the box library refuses (result 1 or 4) is a data error: a warning
// on standard error, `sent` takes back the device copy's value of that
// field (of the whole group for an output or the preset switches), so the
// device copy taken from it keeps what the box holds, and the pass goes on. The
// clarity and upmix values, and apply_kestrova, are followed by an apply.
// Returns 0, or the first transport failure, which ends the pass.
int sendChangedFields(voq_device* device, DspParams& sent, const DspParams& deviceCopy,
                      const MeasurementSettings& measurement, const voq_calibration& deviceCalibration);
