#pragma once
/* Analogue prototypes of the equaliser types, for checking the digital
 * designs: H(S) on the axis normalised to the cell's prewarped corner,
 * S = j tan(pi f / fs) / tan(pi f0 / fs), so that the bilinear transform of
 * H is compared point for point. Double precision throughout. */

#include <complex>

#include "cal.h"

namespace caltest {

using Complex = std::complex<double>;

/* The normalised axis point of frequency f for a cell at f0 (held to fs/2). */
Complex normalisedAxis(double f, double f0, double fs);

/* The prototype of equaliser type 0..36 except the second-order all-pass
 * (6), with gain G dB and Q; damping of the types with Q from Q. */
Complex eqPrototype(int type, Complex s, double gain_db, double q);

/* Damping of the second-order factor S^2 + 2 z S + 1 of types 34 (high
 * pass) and 35, 36 (shelves) for Q. */
double highpassDampingFromQ(double q);
double shelfDampingFromQ(double q);

/* H(e^jw) at f Hz of a section, and of a cascade with its first-order
 * section for odd orders, in double precision. */
Complex sectionResponse(const BiquadCoeffs& s, double f, double fs);
Complex cascadeResponse(const IirSosCoeffs& c, double f, double fs);

/* |H|^2 of an order-N Butterworth low-pass at f for the corner fc
 * (prewarped): 1 / (1 + W^2N), W = tan(pi f / fs) / tan(pi fc / fs). The
 * high-pass is W^2N / (1 + W^2N). */
double butterworthLowPower(int order, double f, double fc, double fs);
double butterworthHighPower(int order, double f, double fc, double fs);

}  // namespace caltest
