/* The power response of one loudspeaker's equaliser chain (its cells and
 * the subsonic filter) in the main state. */

#include <algorithm>
#include <cmath>

#include "cal_internal.h"

namespace {

/* The designed sections of the chain; cells that cannot be designed are
 * left out. */
int32_t chainSections(const CalState& s, int32_t spk, int32_t xover_aware, BiquadCoeffs* out) {
  int32_t n = 0;
  // The clamp bounds the writes to out: at most CAL_MAX_EQ cells plus the subsonic section, which
  // is the size the caller's array has.
  const int32_t neq = std::clamp(s.neq, 0, static_cast<int32_t>(CAL_MAX_EQ));
  for (int32_t c = 0; c < neq; ++c) {
    const EqCell& cell = s.eq_cells[spk][c];
    // n advances only on success, so the next design overwrites a failed one's slot.
    if (cell.type != 0 && cal_eqdesign(&out[n], cell.type, cell.freq, cell.gain, cell.qfct, s.fs) == CAL_OK)
      ++n;
  }
  const bool subwoofer = ((s.lfe_mask >> spk) & 1u) != 0;
  // With xover_aware set, a loudspeaker that has a crossover and is no subwoofer leaves the
  // subsonic section out.
  if ((xover_aware == 0 || s.xover[spk].kind == 0 || subwoofer) && s.subsonic_hz >= 20.0f) {
    cal_eqdesign(&out[n++], 2, s.subsonic_hz, 0.0f, 1.0f, s.fs);
  }
  return n;
}

}  // namespace

int cal_freqplotspkeq(int32_t spk, int32_t grid, int32_t xover_aware, float* out) {
  const CalState& s = *cal_main_state();
  if (spk < 0 || spk >= std::min(s.nspk, static_cast<int32_t>(CAL_MAX_SPK))) return CAL_ERR_INVALID;
  const int32_t count = cal_axis_count(s.axis);
  // Any grid other than 0 or 1 is itself the frequency in Hz, and out then receives one value.
  const int32_t n = grid == 0 ? count : (grid == 1 ? s.nbins : 1);

  CalWorkBuffer bins;
  float* product = out;
  if (grid == 1) {
    bins = CAL_WORK_BUFFER(std::max(n, 1));
    if (!bins) return CAL_ERR_ALLOC;
    product = bins.get();
  }

  BiquadCoeffs sections[CAL_MAX_EQ + 1];
  const int32_t nsections = chainSections(s, spk, xover_aware, sections);
  const double fs = s.fs;
  for (int32_t i = 0; i < n; ++i) {
    double f;
    if (grid == 0) {
      f = s.axis.freq[i];
    } else if (grid == 1) {
      // Bins run from 0 to fs/2 inclusive: n = 5 at 48000 Hz gives steps of 6000 Hz.
      f = i * fs / (2.0 * (n - 1));
    } else {
      f = grid;
    }
    double power = 1.0;
    // Sections run in series, so their powers multiply; an empty chain stays at 1.
    for (int32_t k = 0; k < nsections; ++k) power *= cal_section_power(sections[k], 2.0 * M_PI * f / fs);
    product[i] = static_cast<float>(power);
  }

  if (grid == 1) {
    for (int32_t i = 0; i < count; ++i) {
      out[i] = cal_smooth_power(product, n, s.fs, s.axis.freq[i], s.axis.resolution, 1);
    }
  }
  return CAL_OK;
}
