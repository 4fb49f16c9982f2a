#pragma once
/* Shared pieces of the calibration tests: set-up parameters, a synthetic
 * room, and double-precision references computed with FFTW. */

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cal.h"

namespace caltest {

/* The workflow's parameters for a sweep of sweep_s plus pad_s of silence. */
CalInitParams initParams(float fs, int nmic, int nspk, double sweep_s = 1.0, double pad_s = 0.5,
                         float ir_len_ms = 500.0f);

/* A CalState/CalBuffers pair released at the end of its scope. */
struct CalPair {
  CalState state{};
  CalBuffers buffers{};
  CalPair() = default;
  CalPair(const CalPair&) = delete;
  CalPair& operator=(const CalPair&) = delete;
  ~CalPair() { cal_free(&state, &buffers); }
  int init(const CalInitParams& p) { return cal_init(&state, &buffers, &p); }
};

/* Linear convolution of x with h, first `length` samples (double precision). */
std::vector<float> convolve(const std::vector<float>& x, const std::vector<double>& h, size_t length);

/* Plain deconvolution in double precision: the recording placed `lead`
 * samples into an n-point buffer, divided by the spectrum of the excitation
 * (zero-padded to n) under the flat floor 1e-6 x mean power. */
std::vector<double> referenceDeconvolution(const std::vector<float>& excitation,
                                           const std::vector<float>& recording, int n, int lead);

/* |H|^2 in dB of a cascade of sections at f Hz. */
double cascadeDb(const IirSosCoeffs& filter, double f, double fs);
double biquadDb(const BiquadCoeffs& s, double f, double fs);

}  // namespace caltest
