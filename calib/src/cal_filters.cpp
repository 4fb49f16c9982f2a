/* Fixed filters of the calibration and the test signals, one table per
 * supported sample rate, built once when the library loads. */

#include <cmath>
#include <complex>

#include "cal_internal.h"

namespace {

using Complex = std::complex<double>;

struct Section {
  double b0, b1, b2, a1, a2;
};

BiquadCoeffs toFloat(const Section& s) {
  return BiquadCoeffs{static_cast<float>(s.b0), static_cast<float>(s.b1), static_cast<float>(s.b2),
                      static_cast<float>(s.a1), static_cast<float>(s.a2)};
}

/* Response of a section at normalised angular frequency w. */
Complex response(const Section& s, double w) {
  const Complex z1 = std::polar(1.0, -w);
  const Complex z2 = z1 * z1;
  return (s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2);
}

IirSosCoeffs fromSections(const Section* sections, int count) {
  IirSosCoeffs out{};
  out.order = 2 * count;
  for (int i = 0; i < count; ++i) out.sections[i] = toFloat(sections[i]);
  return out;
}

/* Measured designs of the pink and type-2 shaping filters (two and three
 * sections). */
struct MeasuredTable {
  float fs;
  BiquadCoeffs pink[2];
  BiquadCoeffs shape2[3];
};

const MeasuredTable kMeasured[] = {
    {44100.0f,
     {{0.282327414f, -0.532804906f, 0.250757009f, -1.965464f, 0.965554297f},
      {0.396422803f, 0.0781269222f, -0.0565952584f, -0.324898392f, -0.257147193f}},
     {{0.1423565f, 0.0f, -0.1423565f, -1.79797304f, 0.807139575f},
      {0.972434282f, -1.93063605f, 0.958213508f, -1.926525f, 0.926845312f},
      {0.158597603f, -0.0788676888f, 0.000737515977f, -1.26273096f, 0.343198389f}}},
    {48000.0f,
     {{0.281399399f, -0.533522308f, 0.252359211f, -1.96824002f, 0.968315721f},
      {0.373335302f, 0.0380782895f, -0.0512066893f, -0.447964609f, -0.191828504f}},
     {{0.131835401f, 0.0f, -0.131835401f, -1.81357896f, 0.821378112f},
      {0.974455476f, -1.93580306f, 0.961357772f, -1.93232203f, 0.932593703f},
      {0.153450698f, -0.0807701871f, 0.00080951408f, -1.27961099f, 0.353100687f}}},
    {96000.0f,
     {{0.276172608f, -0.537661195f, 0.261548191f, -1.98402703f, 0.984045923f},
      {0.302503288f, -0.172609106f, 0.000295721198f, -0.998722672f, 0.128912598f}},
     {{0.0689928904f, 0.0f, -0.0689928904f, -1.90440094f, 0.906442821f},
      {0.986597896f, -1.96654606f, 0.979950488f, -1.96566105f, 0.965729475f},
      {0.125742897f, -0.0918606594f, 0.00139734196f, -1.38012302f, 0.4154028f}}},
};

CalFixedFilters buildTable(const MeasuredTable& measured) {
  CalFixedFilters t{};
  cal_design_a_weighting(&t.a_weighting, measured.fs);
  t.pink.order = 4;
  for (int i = 0; i < 2; ++i) t.pink.sections[i] = measured.pink[i];
  t.shape2.order = 6;
  for (int i = 0; i < 3; ++i) t.shape2.sections[i] = measured.shape2[i];
  cal_design_butter3_bandpass(&t.shape3, 500.0, 2000.0, measured.fs);
  return t;
}

/* Built at load time, so the audio thread never builds them. */
const CalFixedFilters kTables[] = {buildTable(kMeasured[0]), buildTable(kMeasured[1]),
                                   buildTable(kMeasured[2])};

}  // namespace

const CalFixedFilters* cal_fixed_filters(float fs) {
  for (int i = 0; i < 3; ++i) {
    if (kMeasured[i].fs == fs) return &kTables[i];
  }
  return nullptr;
}

/* ==== A-weighting ====
 * IEC 61672-1:2013, Annex E: H(s) = k s^4 / ((s + w1)^2 (s + w2) (s + w3) (s + w4)^2)
 * with poles at 20.6, 107.7, 737.9 and 12194 Hz, mapped by the bilinear
 * transform s = 2 fs (1 - z^-1) / (1 + z^-1) without prewarping (so the
 * curve is compressed towards fs/2) and normalised to 0 dB at 1 kHz. */
void cal_design_a_weighting(IirSosCoeffs* out, double fs) {
  auto pole = [fs](double f_hz) {
    const double w = 2.0 * M_PI * f_hz;
    return (2.0 * fs - w) / (2.0 * fs + w);
  };
  const double p1 = pole(20.6), p2 = pole(107.7), p3 = pole(737.9), p4 = pole(12194.0);
  Section sections[3] = {
      {1.0, -2.0, 1.0, -2.0 * p1, p1 * p1},
      {1.0, -2.0, 1.0, -2.0 * p4, p4 * p4},
      {1.0, 2.0, 1.0, -(p2 + p3), p2 * p3},
  };
  const double w1k = 2.0 * M_PI * 1000.0 / fs;
  Complex at1k = 1.0;
  for (const Section& s : sections) at1k *= response(s, w1k);
  /* Each section gets the same share of the normalisation. */
  const double k = std::cbrt(1.0 / std::abs(at1k));
  for (Section& s : sections) {
    s.b0 *= k;
    s.b1 *= k;
    s.b2 *= k;
  }
  *out = fromSections(sections, 3);
}

/* ==== Butterworth band-pass of a third-order prototype ====
 * Analogue low-pass to band-pass transform s -> (s^2 + W0^2) / (B s) with
 * prewarped edges W = tan(pi f / fs), B = W_hi - W_lo, W0^2 = W_lo W_hi,
 * then the bilinear transform s = (1 - z^-1) / (1 + z^-1). S. J. Orfanidis,
 * "Introduction to Signal Processing", Prentice Hall 1996, sections 11.6.4
 * (band-pass designs) and 11.1 (bilinear transformation). Each prototype
 * pole p gives the band-pass poles s^2 - p B s + W0^2 = 0; every section is
 * B s / ((s - r)(s - conj r)), so unity gain at W0. */
void cal_design_butter3_bandpass(IirSosCoeffs* out, double f_lo, double f_hi, double fs) {
  const double w_lo = std::tan(M_PI * f_lo / fs);
  const double w_hi = std::tan(M_PI * f_hi / fs);
  const double bw = w_hi - w_lo;
  const double w0_sq = w_lo * w_hi;
  const Complex prototype[2] = {std::polar(1.0, 2.0 * M_PI / 3.0), Complex(-1.0, 0.0)};
  /* Each section's denominator s^2 - sum s + product. */
  struct Pair {
    double sum, product;
  };
  Pair pairs[3];
  int count = 0;
  for (const Complex& p : prototype) {
    if (p.imag() != 0.0) {
      /* The conjugate prototype pole gives the conjugates of both roots. */
      const Complex root = std::sqrt(p * p * bw * bw - 4.0 * w0_sq);
      for (const Complex& r : {(p * bw + root) / 2.0, (p * bw - root) / 2.0}) {
        pairs[count++] = Pair{2.0 * r.real(), std::norm(r)};
      }
    } else {
      /* The real prototype pole gives both roots of one section. */
      pairs[count++] = Pair{p.real() * bw, w0_sq};
    }
  }
  Section sections[3];
  for (int i = 0; i < 3; ++i) {
    const double sum = pairs[i].sum;
    const double product = pairs[i].product;
    const double d0 = 1.0 - sum + product;
    sections[i] = Section{bw / d0, 0.0, -bw / d0, (2.0 * product - 2.0) / d0, (1.0 + sum + product) / d0};
  }
  *out = fromSections(sections, 3);
}
