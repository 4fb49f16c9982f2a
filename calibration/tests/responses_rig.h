#pragma once
// The controller offline with a measurement of known responses in the
// calibration library: 48 kHz, a 1 s sweep with 1 s of silence, two
// microphone positions and four loudspeakers FL, FR, FC and SUB. Each
// recording is the program's excitation delayed by a whole number of
// samples and scaled, so each stored response is one clean impulse.
//
//   TEST_F(ResponsesRig, ...) {
//     measure();                              // the paths below
//     const Curves c = viewCurves();
//   }

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "CALDelegate.h"
#include "CALDelegateInternals.h"
#include "CALProgramState.h"
#include "TimeDomainComponent.h"
#include "cal.h"
#include "sim/clock.h"
#include "testsupport/gui.h"
#include "testsupport/scratch.h"

class ResponsesRig : public ::testing::Test {
 protected:
  static constexpr int kSpeakers = 4;
  static constexpr int kMics = 2;
  static constexpr int kSub = 3;
  static constexpr float kRate = 48000.0f;

  // A direct path: delay in samples after the feed, linear gain (negative:
  // inverted polarity).
  struct Path {
    int delay;
    float gain;
  };
  // [position][loudspeaker]
  Path paths[kMics][kSpeakers] = {{{100, 0.5f}, {130, -0.4f}, {160, 0.3f}, {220, 0.6f}},
                                  {{150, 0.5f}, {110, 0.45f}, {190, -0.3f}, {260, 0.5f}}};

  ResponsesRig() { delegate = std::make_unique<CALDelegate>(); }
  ~ResponsesRig() override {
    delegate.reset();
    resetProgramState();
  }

  ProjectState& live() { return programState().live; }

  // The project, and the library set up with its own sweep and ideal
  // responses (no measurement data).
  void setUpProject() {
    ProjectState& p = live();
    MeasurementSettings& m = p.measurement;
    m.nchan_mic = kMics;
    m.nchan_spk = kSpeakers;
    m.subs = 1u << kSub;
    m.bm_xo_spk = 2;
    const char* names[] = {"FL", "FR", "FC", "SUB"};
    for (int s = 0; s < kSpeakers; ++s) {
      std::strcpy(m.names_spk[s], names[s]);
      m.chmap_spk[s] = s;
    }
    m.sfreq_Hz = kRate;
    m.sweep_len_s = 1.0f;
    m.sweep_pad_s = 1.0f;
    m.spk_each_position = 1;
    m.nrooms = 1;
    m.rooms[0] = ~uint64_t{0};
    p.main.spk_include = 0xf;
    p.main.mic_include = 0x3;
    p.main.ir_len_max_ms = 500.0f;
    p.main.f_min_Hz = 20.0f;
    p.main.f_max_Hz = 20000.0f;
    p.dsp.neq = 10;
    p.time_domain.ir_start_ms = -5.0f;
    p.time_domain.ir_stop_ms = 35.0f;
    p.time_domain.ir_y_range_dB = 60.0f;
    p.noise.auralization_ir_start_ms = -5.0f;
    p.noise.auralization_ir_stop_ms = 200.0f;
    for (int s = 0; s < kSpeakers; ++s) p.noise.spk_azi[s][0] = 30.0f * s - 30.0f;
    internals(*delegate).workingState = p;
    delegate->initCalLibrary(nullptr, 0, 1);
  }

  // Measures the paths: recordings made from the library's sweep, submitted.
  void measure() {
    setUpProject();
    CALProgramState& state = programState();
    const std::vector<float>& sweep = state.excitation;
    const size_t segment = sweep.size();
    state.measurementData.assign(kMics * kSpeakers * segment, 0.0f);
    for (int mic = 0; mic < kMics; ++mic) {
      for (int s = 0; s < kSpeakers; ++s) {
        float* recording = state.measurementData.data() + (mic * kSpeakers + s) * segment;
        const Path& path = paths[mic][s];
        for (size_t i = 0; i + path.delay < segment; ++i) recording[i + path.delay] = path.gain * sweep[i];
      }
    }
    state.measurementSerial = 1;
    delegate->initCalLibrary(state.excitation.data(), static_cast<int>(segment), 0);
    internals(*delegate).workingState = live();
  }

  // The Time Domain view's curves (count 0 when it keeps what it shows),
  // or another kind of response.
  struct Curves {
    float* curves[CAL_TIME_PLOT_SLOTS] = {};
    const char* names[CAL_TIME_PLOT_SLOTS] = {};
    int count = -1;
    int length = -1;
    float yRange = -1.0f;
  };
  Curves timePlot(int type) {
    const std::optional<TimePlotCurves> set =
        type == TIME_PLOT_VIEW ? timeDomainCurves(*delegate) : delegate->computeTimePlot(type);
    Curves c;
    c.count = 0;
    if (set && set->count > 0) {
      std::copy(set->curves, set->curves + set->count, c.curves);
      std::copy(set->names, set->names + set->count, c.names);
      c.count = set->count;
      c.length = set->length;
      c.yRange = set->yRange_dB;
    }
    return c;
  }
  Curves viewCurves() {
    internals(*delegate).timeDomainDirty = true;
    return timePlot(0);
  }

  static int peakIndex(const float* curve, int length) {
    return static_cast<int>(std::max_element(curve, curve + length,
                                             [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
                            curve);
  }

  testsupport::ScratchEnvironment scratch;
  sim::VirtualClockScope clock;
  testsupport::ScriptedUiForTest ui;
  std::unique_ptr<CALDelegate> delegate;
};
