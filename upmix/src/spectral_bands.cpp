// Band table of the spectral front upmix: edges about 1/12 octave apart
// (1/3 octave above 4 kHz) whose widths never shrink, and the weights that
// interpolate band gains across the bins.

#include <algorithm>
#include <cmath>

#include "m2n.h"
#include "spectral_internal.h"

namespace {

long roundHalfAway(double x) { return std::lround(x); }

}  // namespace

int m2n_spectral_band_edges(int* edge, int half, float fs) {
  const double size = 2.0 * half;
  double fraction = 1.0 / 12.0;
  long d = 0, width = 1;
  int count = 0;
  while (d < half) {
    const long previous = d;
    if (d == 0) {
      d = std::max(roundHalfAway(0.5 * std::exp2(fraction) - 0.5) - 1, width);
    } else {
      const double lower = (static_cast<double>(d) - 0.5) * fs / size;  // Hz
      fraction = lower > 4000.0 ? 1.0 / 3.0 : 1.0 / 12.0;
      const long candidate =
          std::max(roundHalfAway(lower * std::exp2(fraction) * size / fs - 0.5), d + width);
      const long test = roundHalfAway(lower * std::exp2(1.4 * fraction) * size / fs - 0.5);
      d = test < half ? candidate : half;
    }
    if (count > 0) width = d - previous;
    // The table holds M2N_SPECTRAL_MAX_BANDS edges: refuse before writing one more.
    if (count == M2N_SPECTRAL_MAX_BANDS) return M2N_TOO_LARGE;
    edge[count++] = static_cast<int>(std::min<long>(d, half));
  }
  return count;
}

// Interpolation: leading bands one bin wide (when the first edge is bin 1)
// map their bin directly; from there on a bin between two band centres
// moves from the lower band's gains to the upper one's in steps of
// weight[b], reaching band b's gains one bin before its centre.
void m2n_spectral_band_weights(M2nSpectralState* s) {
  const int* q = s->edge;
  s->weight[0] = 1.0f;
  int b = 1;
  int previousCentre = q[0] / 2;
  if (q[0] == 1) {
    while (b < s->bands && q[b] - q[b - 1] == 1) s->weight[b++] = 1.0f;
    previousCentre = q[b - 1];
  }
  s->direct_bands = b;
  s->first_centre = previousCentre;
  for (; b < s->bands; ++b) {
    const int centre = (q[b - 1] + q[b]) / 2;
    s->weight[b] = 1.0f / static_cast<float>(centre - previousCentre);
    previousCentre = centre;
  }
}
