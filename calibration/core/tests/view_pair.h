#pragma once
// The calibration library's main pair for the analysis views' tests, with
// responses written straight into its buffers (no sweep is measured), and a
// project that matches it: loudspeakers "S0", "S1", ..., positions "P0",
// ..., everything included, no processing, levels 10 dB down to -50 dB,
// 1/3-octave smoothing and a 300 ms window. Released when it goes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cal.h"
#include "project_state.h"

namespace viewtest {

class ViewPair {
 public:
  ViewPair(int mics, int speakers, uint64_t subs = 0, float fs = 48000.0f, float segment_s = 1.5f,
           float irLen_ms = 300.0f) {
    CalInitParams p{};
    p.fs = fs;
    p.nmic = mics;
    p.nspk = speakers;
    p.lfe_mask = subs;
    p.segment_len = static_cast<int32_t>(segment_s * fs);
    p.pad_len = static_cast<int32_t>(0.5f * fs);
    p.f_start = 20.0f;
    p.f_end = fs / 2;
    p.ir_len_ms = irLen_ms;
    p.axis_resolution = 3.0f;
    p.axis_density = 12.0f;
    p.neq = 10;
    EXPECT_EQ(cal_init(&state, &buffers, &p), CAL_OK);
    state.eq_gain = 1.0f;
    for (int m = 0; m < mics; ++m)
      for (int s = 0; s < speakers; ++s)
        std::fill(buffers.ir[m][s], buffers.ir[m][s] + state.fft_seg.n, 0.0f);

    MeasurementSettings& measurement = project.measurement;
    measurement.nchan_mic = mics;
    measurement.nchan_spk = speakers;
    measurement.subs = subs;
    measurement.sfreq_Hz = fs;
    measurement.bm_xo_spk = -1;
    for (int s = 0; s < PROJECT_MAX_SPEAKERS; ++s)
      std::snprintf(measurement.names_spk[s], PROJECT_NAME_SIZE, "S%d", s);
    for (int m = 0; m < PROJECT_MAX_MICS; ++m)
      std::snprintf(measurement.names_mic[m], PROJECT_NAME_SIZE, "P%d", m);
    MainSettings& main = project.main;
    main.spk_include = (uint64_t{1} << speakers) - 1;
    main.mic_include = mics >= 64 ? ~uint64_t{0} : (uint64_t{1} << mics) - 1;
    main.spk_select = -1;
    main.eq_select = -1;
    main.ir_start_ms = 0.0f;
    main.ir_stop_ms = irLen_ms;
    main.f_min_Hz = 20.0f;
    main.f_max_Hz = 20000.0f;
    main.max_dB = 10.0f;
    main.range_dB = 60.0f;
    main.smoothing = 1;
    project.dsp.neq = 10;
    project.overview.mic = mics;  // "Mean"
    project.clarity.spk_include = main.spk_include;
    project.clarity.mic = 0;
    project.clarity.ir_stop_ms = irLen_ms;
  }
  ~ViewPair() {
    cal_free(&state, &buffers);
    state = CalState{};
    buffers = CalBuffers{};
  }
  ViewPair(const ViewPair&) = delete;
  ViewPair& operator=(const ViewPair&) = delete;

  // Adds gain at `delay` samples after time zero of the pair's response.
  void addImpulse(int mic, int speaker, int delay, float gain) {
    buffers.ir[mic][speaker][state.ir_offset + delay] += gain;
  }
  // Writes a response from time zero on.
  void setResponse(int mic, int speaker, const std::vector<float>& response) {
    const size_t room = static_cast<size_t>(state.fft_seg.n - state.ir_offset);
    std::copy(response.begin(), response.begin() + static_cast<long>(std::min(room, response.size())),
              buffers.ir[mic][speaker] + state.ir_offset);
  }

  CalState& state = *cal_main_state();
  CalBuffers& buffers = *cal_main_buffers();
  ProjectState project{};
};

}  // namespace viewtest
