/*
 * Builds synthetic recordings and double-precision FFT results for tests to compare against.
 * measureRoom() ties the room pieces together: roomResponse() makes the impulse response of a
 * pair, convolve() runs the excitation through it, noise is added and the result goes to
 * cal_submitresponses(), so the state and buffers must already hold the excitation. The spectral
 * helpers share forward() and inverse(), scaled so that a round trip returns the input. The noise
 * starts from fixed seeds, so repeated runs give the same data.
 */
#include "cal_test_support.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "cal_eq_reference.h"

namespace caltest {

CalInitParams initParams(float fs, int nmic, int nspk, double sweep_s, double pad_s, float ir_len_ms) {
  CalInitParams p{};
  p.fs = fs;
  p.nmic = nmic;
  p.nspk = nspk;
  // The segment includes the silence: 1.0 s plus 0.5 s at 48000 Hz gives segment_len 72000 and
  // pad_len 24000.
  p.segment_len = static_cast<int32_t>(std::lround((sweep_s + pad_s) * fs));
  p.pad_len = static_cast<int32_t>(std::lround(pad_s * fs));
  p.f_start = 20.0f;
  p.f_end = 24000.0f;
  p.ir_len_ms = ir_len_ms;
  p.axis_resolution = 3.0f;
  p.axis_density = 6.0f;
  p.neq = 12;
  return p;
}

namespace {

int pow2AtLeast(size_t n) {
  int p = 1;
  while (static_cast<size_t>(p) < n) p <<= 1;
  return p;
}

// n is kept because the bin count alone does not give the length back: n = 8 and n = 9 both have 5
// bins.
struct Spectrum {
  int n;
  std::vector<std::complex<double>> bins;
};

Spectrum forward(const std::vector<double>& x, int n) {
  std::vector<double> in(static_cast<size_t>(n), 0.0);
  std::copy(x.begin(), x.begin() + std::min<size_t>(x.size(), static_cast<size_t>(n)), in.begin());
  Spectrum s{n, std::vector<std::complex<double>>(static_cast<size_t>(n / 2 + 1))};
  // FFTW_ESTIMATE plans without touching the arrays; a measuring planner would overwrite the input
  // filled in above.
  fftw_plan plan =
      fftw_plan_dft_r2c_1d(n, in.data(), reinterpret_cast<fftw_complex*>(s.bins.data()), FFTW_ESTIMATE);
  fftw_execute(plan);
  fftw_destroy_plan(plan);
  return s;
}

// Taken by value because FFTW's complex-to-real transform may destroy its input. FFTW does not
// normalise, hence the division by n.
std::vector<double> inverse(Spectrum s) {
  std::vector<double> out(static_cast<size_t>(s.n));
  fftw_plan plan =
      fftw_plan_dft_c2r_1d(s.n, reinterpret_cast<fftw_complex*>(s.bins.data()), out.data(), FFTW_ESTIMATE);
  fftw_execute(plan);
  fftw_destroy_plan(plan);
  for (double& v : out) v /= s.n;
  return out;
}

std::vector<double> toDouble(const std::vector<float>& x) { return {x.begin(), x.end()}; }

}  // namespace

std::vector<float> convolve(const std::vector<float>& x, const std::vector<double>& h, size_t length) {
  // The product of two spectra is a circular convolution; n of at least both lengths together
  // keeps the tail from wrapping onto the start. 72000 and 2616 samples give n = 131072. length
  // must not exceed n.
  const int n = pow2AtLeast(x.size() + h.size());
  Spectrum a = forward(toDouble(x), n);
  const Spectrum b = forward(h, n);
  for (size_t k = 0; k < a.bins.size(); ++k) a.bins[k] *= b.bins[k];
  const std::vector<double> y = inverse(a);
  return std::vector<float>(y.begin(), y.begin() + static_cast<long>(length));
}

std::vector<double> powerSpectrum(const std::vector<double>& x, int n) {
  const Spectrum s = forward(x, n);
  std::vector<double> power;
  for (const std::complex<double>& bin : s.bins) power.push_back(std::norm(bin));
  return power;
}

std::vector<double> referenceDeconvolution(const std::vector<float>& excitation,
                                           const std::vector<float>& recording, int n, int lead) {
  std::vector<double> rec(static_cast<size_t>(n), 0.0);
  for (size_t i = 0; i < recording.size() && lead + i < static_cast<size_t>(n); ++i)
    rec[lead + i] = recording[i];
  Spectrum r = forward(rec, n);
  const Spectrum e = forward(toDouble(excitation), n);
  double mean_power = 0.0;
  for (size_t k = 0; k < e.bins.size(); ++k) {
    /* DC and Nyquist count once together, as one packed element. */
    mean_power += (k == static_cast<size_t>(n / 2)) ? 0.0 : std::norm(e.bins[k]);
  }
  mean_power += std::norm(e.bins[static_cast<size_t>(n / 2)]);
  // With DC and Nyquist sharing one element there are n / 2 elements to average over. The floor
  // lies 60 dB below that mean.
  const double floor = 1e-6 * mean_power / (n / 2);
  for (size_t k = 0; k < r.bins.size(); ++k) {
    // Above the floor this equals R / E; below it the quotient shrinks with E, so bins the sweep
    // hardly excites do not blow up noise. A direct sound delayed by d samples appears at lead +
    // d.
    r.bins[k] *= std::conj(e.bins[k]) / std::max(std::norm(e.bins[k]), floor);
  }
  return inverse(r);
}

const Room kRoom = {
    {{2.0, 4.5, 9.25}, {3.0, 2.2, 6.0}},
    {{0.5, 0.8, -0.35}, {0.6, 0.3, -0.9}},
};

int roomDelaySamples(const Room& room, int mic, int spk, double fs) {
  return static_cast<int>(std::lround(room.delay_ms[mic][spk] * 0.001 * fs));
}

std::vector<double> roomResponse(const Room& room, int mic, int spk, double fs) {
  const size_t length = static_cast<size_t>(0.05 * fs);
  const size_t tail = static_cast<size_t>(0.002 * fs);
  const size_t first = static_cast<size_t>((4.1 + mic) * 0.001 * fs);
  const size_t second = static_cast<size_t>((11.0 - mic) * 0.001 * fs);
  std::vector<double> h(static_cast<size_t>(roomDelaySamples(room, mic, spk, fs)), 0.0);
  // Seeded by position alone, so the loudspeakers at one position share one shape and differ just
  // in delay and gain.
  uint32_t seed = 77u + static_cast<uint32_t>(mic);
  for (size_t i = 0; i < length; ++i) {
    double v = i == 0 ? 1.0 : 0.0;
    if (i == first) v += 0.3;
    if (i == second) v -= 0.2;
    if (i >= tail) {
      seed = seed * 1664525u + 1013904223u;
      // The top 24 bits divided by 2^24 give 0 up to just under 1, so the noise is centred on zero
      // within ±0.5.
      const double noise = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
      v += 0.05 * noise * std::exp(-static_cast<double>(i) / (0.008 * fs));
    }
    h.push_back(room.gain[mic][spk] * v);
  }
  return h;
}

void measureRoom(CalState& state, CalBuffers& buffers, const Room& room) {
  const double fs = state.fs;
  const int len = state.segment_len;
  const std::vector<float> excitation(buffers.excitation, buffers.excitation + len);
  for (int mic = 0; mic < kRoomMics; ++mic) {
    for (int spk = 0; spk < kRoomSpks; ++spk) {
      std::vector<float> recording =
          convolve(excitation, roomResponse(room, mic, spk, fs), static_cast<size_t>(len));
      // A different seed for each pair (0, 1, 2, 100, 101, 102) keeps the background noise from
      // being identical between recordings.
      uint32_t seed = static_cast<uint32_t>(100 * mic + spk);
      for (float& v : recording) {
        seed = seed * 1664525u + 1013904223u;
        v += 1e-4f * (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f);
      }
      // A failed ASSERT_EQ returns from measureRoom() alone: the remaining pairs are not
      // submitted, and the calling test carries on unless it checks for the failure.
      ASSERT_EQ(
          cal_submitresponses(&state, &buffers, nullptr, nullptr, recording.data(), len, 0.0f, mic, spk, 0),
          0);
    }
  }
}

double cascadeDb(const IirSosCoeffs& filter, double f, double fs) {
  return 20.0 * std::log10(std::abs(cascadeResponse(filter, f, fs)));
}

}  // namespace caltest
