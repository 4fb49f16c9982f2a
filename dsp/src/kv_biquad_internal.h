#pragma once
// Double-precision building blocks shared by the biquad and order-N designs,
// so that equal designs come out bit for bit equal in both modules.

#include "kv_biquad.h"

namespace kv {

struct SectionDesign {
  double b0, b1, b2, a1, a2;
};

struct FirstOrderDesign {
  double b0, b1, a1;
};

// K = tan(pi fc' / fs) with fc' the corner limited to half the sample rate
// (the limit formed in single precision).
double prewarped_corner(float fc_hz, float fs_hz);

// Second-order factors of the bilinear-transformed analog prototypes with
// denominator s^2 + damping s + 1. Low-pass forms take C = 1/K, high-pass K.
SectionDesign lowpass_section(double C, double damping);
SectionDesign highpass_section(double K, double damping);
// Shelf factor (s^2 + damping A s + A^2) / (s^2 + damping s + 1) with the
// corner term D (C or K, scaled by A for a cut).
SectionDesign low_shelf_section(double D, double A, double damping);
SectionDesign high_shelf_section(double D, double A, double damping);

// The corner term D of a shelf of the given gain (the factor a section
// carries): a cut scales it by the gain so that the cut inverts the boost.
double shelf_corner(double D, double gain, float gain_db);

FirstOrderDesign lowpass_first(double C);
FirstOrderDesign highpass_first(double K);
FirstOrderDesign low_shelf_first(double D, double gain);
FirstOrderDesign high_shelf_first(double D, double gain);

void store(BiquadCoeffs* out, const SectionDesign& design);

}  // namespace kv
