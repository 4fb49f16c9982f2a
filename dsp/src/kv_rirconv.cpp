#include "kv_rirconv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "kv_alloc_internal.h"

/* ==== Real FFT by a half-size complex FFT ====
 * Radix-2 decimation in time on N/2 complex points z[m] = x[2m] + i x[2m+1]
 * loaded in bit-reversed order, then the split into the spectrum of the real
 * signal (and its exact reverse for the inverse). E. O. Brigham, "The Fast
 * Fourier Transform and its Applications", Prentice Hall 1988, ch. 9.3. */

namespace {

using Unit = std::integral_constant<int, 1>;

/* Complex values stored as re[k * step], im[k * step]. */
template <typename Step>
struct Complexes {
  float* re;
  float* im;
  Step step;
  float& r(int k) const { return re[k * step]; }
  float& i(int k) const { return im[k * step]; }
};

/* Factors e^(-i theta) read as re[j * step], im[j * step]. */
template <typename Step>
struct Factors {
  const float* re;
  const float* im;
  Step step;
};

/* Butterflies of one stage (half-size s) over h complex points. */
template <typename DataStep, typename FactorStep>
void stage(const Complexes<DataStep>& z, int h, int s, const Factors<FactorStep>& w, float sign) {
  for (int g = 0; g < h; g += 2 * s) {
    float* ar = &z.r(g);
    float* ai = &z.i(g);
    float* br = &z.r(g + s);
    float* bi = &z.i(g + s);
    for (int j = 0; j < s; ++j) {
      const float wr = w.re[j * w.step];
      const float wi = sign * w.im[j * w.step];
      const float xr = br[j * z.step], xi = bi[j * z.step];
      const float tr = wr * xr - wi * xi;
      const float ti = wr * xi + wi * xr;
      const float ur = ar[j * z.step], ui = ai[j * z.step];
      br[j * z.step] = ur - tr;
      bi[j * z.step] = ui - ti;
      ar[j * z.step] = ur + tr;
      ai[j * z.step] = ui + ti;
    }
  }
}

/* In-place complex FFT of h points in bit-reversed order; sign -1 runs it
 * with conjugated factors. factorsOf(s) gives the factors of stage s. */
template <typename DataStep, typename FactorsOf>
void complexFft(const Complexes<DataStep>& z, int h, FactorsOf factorsOf, float sign) {
  for (int k = 0; k + 1 < h; k += 2) {
    const float ar = z.r(k), ai = z.i(k), br = z.r(k + 1), bi = z.i(k + 1);
    z.r(k) = ar + br, z.i(k) = ai + bi;
    z.r(k + 1) = ar - br, z.i(k + 1) = ai - bi;
  }
  for (int s = 2; s < h; s *= 2) stage(z, h, s, factorsOf(s), sign);
}

/* Turns the transform Z of the packed signal (h points, in z) into bins
 * 0..h of the real spectrum, in place; z must hold h + 1 points. */
template <typename DataStep, typename FactorStep>
void splitSpectrum(const Complexes<DataStep>& z, int h, const Factors<FactorStep>& w) {
  const float z0r = z.r(0), z0i = z.i(0);
  z.r(0) = z0r + z0i, z.i(0) = 0.0f;
  z.r(h) = z0r - z0i, z.i(h) = 0.0f;
  if (h >= 2) z.i(h / 2) = -z.i(h / 2);
  for (int k = 1; k < h / 2; ++k) {
    const float A = z.r(k), B = z.i(k), C = z.r(h - k), D = z.i(h - k);
    const float wr = w.re[k * w.step], wi = w.im[k * w.step];
    const float d = wr * (B + D) - wi * (C - A);
    const float e = wr * (C - A) + wi * (B + D);
    z.r(k) = (A + C + d) * 0.5f, z.i(k) = (B - D + e) * 0.5f;
    z.r(h - k) = (A + C - d) * 0.5f, z.i(h - k) = (e - (B - D)) * 0.5f;
  }
}

/* The reverse of splitSpectrum: bins 0..h of Y merged into h complex points
 * written to their bit-reversed places in z (position(k) gives the place). */
template <typename DataStep, typename FactorStep, typename Position>
void mergeSpectrum(const Complexes<DataStep>& Y, const Complexes<DataStep>& z, int h, const Factors<FactorStep>& w,
                   Position position) {
  const float y0 = Y.r(0), yh = Y.r(h);
  int p = position(0);
  z.r(p) = y0 + yh, z.i(p) = y0 - yh;
  if (h >= 2) {
    p = position(h / 2);
    z.r(p) = 2.0f * Y.r(h / 2), z.i(p) = -2.0f * Y.i(h / 2);
  }
  for (int k = 1; k < h / 2; ++k) {
    const float u = Y.r(k), v = Y.i(k), o = Y.r(h - k), t = Y.i(h - k);
    const float wr = w.re[k * w.step], wi = w.im[k * w.step];
    const float g = wr * (t + v) - wi * (u - o);
    const float hh = wr * (u - o) + wi * (t + v);
    p = position(k);
    z.r(p) = o + u - g, z.i(p) = v - t + hh;
    p = position(h - k);
    z.r(p) = o + u + g, z.i(p) = hh - (v - t);
  }
}

/* ---- transforms of N points on the setup's (cos, -sin) table ---- */

Factors<int> tableStage(const RirConvBin* twiddle, int n, int s) {
  return {&twiddle[0].re, &twiddle[0].im, n / s};  // entry j * n / (2s), two floats each
}

Factors<int> tableSplit(const RirConvBin* twiddle) { return {&twiddle[0].re, &twiddle[0].im, 2}; }

Complexes<int> interleaved(RirConvBin* bins) { return {&bins[0].re, &bins[0].im, 2}; }
Complexes<int> interleaved(float* data) { return {data, data + 1, 2}; }

/* Inverse of kv_rirconv_fft: bins 0..n/2 of Y to n samples in out (scaled
 * by 1/n). */
void inverseFftTable(const RirConvBin* Y, float* out, int n, const RirConvBin* twiddle, const int32_t* bitrev) {
  const int h = n / 2;
  const Complexes<int> z = interleaved(out);
  mergeSpectrum(interleaved(const_cast<RirConvBin*>(Y)), z, h, tableSplit(twiddle),
                [&](int k) { return bitrev[k] / 2; });
  complexFft(z, h, [&](int s) { return tableStage(twiddle, n, s); }, -1.0f);
  const float scale = 1.0f / static_cast<float>(n);
  for (int i = 0; i < n; ++i) out[i] *= scale;
}

/* ---- partitions: F-point transforms on the setup's own split tables ---- */

struct PartitionPlan {
  int f;   /* transform size F */
  int h;   /* F / 2 */
  int kp;  /* floats per re or im half of a partition spectrum */
  const float* stage_re;
  const float* stage_im;
  const float* split_re;
  const float* split_im;
  const int32_t* bitrev; /* 2 * reversed index, as a float offset */

  explicit PartitionPlan(const RirConvSetup& s)
      : f(s.part_fft_size), h(s.part_fft_size / 2), kp(s.part_stride / 2),
        stage_re(s.part_tables), stage_im(s.part_tables + h), split_re(s.part_tables + 2 * h),
        split_im(s.part_tables + 2 * h + h / 2), bitrev(s.part_bitrev) {}

  Complexes<Unit> spectrum(float* partition) const { return {partition, partition + kp, Unit{}}; }

  /* Spectrum of F samples read as sample(j) into a partition slot. */
  template <typename Sample>
  void forward(Sample sample, float* partition) const {
    const Complexes<Unit> z = spectrum(partition);
    for (int m = 0; m < h; ++m) {
      z.re[m] = sample(bitrev[m]);
      z.im[m] = sample(bitrev[m] + 1);
    }
    complexFft(z, h, [&](int s) { return Factors<Unit>{stage_re + s - 1, stage_im + s - 1, Unit{}}; }, 1.0f);
    splitSpectrum(z, h, Factors<Unit>{split_re, split_im, Unit{}});
  }

  /* F samples (unscaled) of a spectrum, as re/im pairs in time[0..h) and
   * time[h..F). */
  void inverse(float* partition, float* time) const {
    const Complexes<Unit> z{time, time + h, Unit{}};
    mergeSpectrum(spectrum(partition), z, h, Factors<Unit>{split_re, split_im, Unit{}},
                  [&](int k) { return bitrev[k] / 2; });
    complexFft(z, h, [&](int s) { return Factors<Unit>{stage_re + s - 1, stage_im + s - 1, Unit{}}; }, -1.0f);
  }
};

int reverseBits(int value, int bits) {
  int r = 0;
  for (int b = 0; b < bits; ++b) r |= ((value >> b) & 1) << (bits - 1 - b);
  return r;
}

int log2Of(int n) {
  int bits = 0;
  while ((1 << bits) < n) ++bits;
  return bits;
}

int powerOfTwoAtLeast(long value) {
  long c = 1;
  while (c < value) c *= 2;
  return c > (1L << 30) ? -1 : static_cast<int>(c);
}

float* weightOf(RirConvBin* spectrum, const RirConvSetup& s) {
  return reinterpret_cast<float*>(spectrum) + static_cast<long>(s.partitions) * s.part_stride;
}

void fillTables(RirConvSetup* s) {
  const int n = s->fft_size;
  const int bits = log2Of(n);
  for (int j = 0; j < n; ++j) {
    const double a = 2.0 * M_PI * j / n;
    s->twiddle[j] = {static_cast<float>(std::cos(a)), static_cast<float>(-std::sin(a))};
    s->bitrev[j] = reverseBits(j, bits);
  }
  const int f = s->part_fft_size, h = f / 2;
  float* stage_re = s->part_tables;
  float* stage_im = stage_re + h;
  for (int st = 1; st < h; st *= 2) {
    for (int j = 0; j < st; ++j) {
      const double a = M_PI * j / st;
      stage_re[st - 1 + j] = static_cast<float>(std::cos(a));
      stage_im[st - 1 + j] = static_cast<float>(-std::sin(a));
    }
  }
  float* split_re = s->part_tables + 2 * h;
  float* split_im = split_re + h / 2;
  for (int k = 0; k < h / 2; ++k) {
    const double a = 2.0 * M_PI * k / f;
    split_re[k] = static_cast<float>(std::cos(a));
    split_im[k] = static_cast<float>(-std::sin(a));
  }
  const int hbits = log2Of(h);
  for (int m = 0; m < h; ++m) s->part_bitrev[m] = 2 * reverseBits(m, hbits);
}

}  // namespace

void kv_rirconv_fft(const float* x, RirConvBin* X, int32_t N, const RirConvBin* twiddle, const int32_t* bitrev) {
  const int h = N / 2;
  const Complexes<int> z = interleaved(X);
  for (int m = 0; m < h; ++m) {
    z.r(m) = x[bitrev[m]];
    z.i(m) = x[bitrev[m] + 1];
  }
  complexFft(z, h, [&](int s) { return tableStage(twiddle, N, s); }, 1.0f);
  splitSpectrum(z, h, tableSplit(twiddle));
}

int32_t kv_rirconv_init(RirConvSetup* setup, RirConvFilter* filter, RirConvWork* work, int32_t block_len,
                        int32_t ir_len) {
  *setup = RirConvSetup{};
  *filter = RirConvFilter{};
  *work = RirConvWork{};
  const int n = powerOfTwoAtLeast(std::max(2L, static_cast<long>(block_len) + ir_len - 1));
  const int f = powerOfTwoAtLeast(2L * block_len);
  if (block_len < 1 || ir_len < 1 || n < 0 || f < 0) {
    std::fputs("RIR memory allocation problem!\n", stderr);
    return -2;
  }
  setup->block_len = block_len;
  setup->ir_len = ir_len;
  setup->xfade = 1.0f;
  setup->fft_size = n;
  setup->part_fft_size = f;
  setup->partitions = (ir_len + block_len - 1) / block_len;
  const int kp = (f / 2 + 1 + 3) / 4 * 4;  // bins 0..F/2, padded for vector loops
  setup->part_stride = 2 * kp;
  const long spectrum = static_cast<long>(setup->partitions) * setup->part_stride;
  const int ring = std::max(n, f);

  setup->twiddle = static_cast<RirConvBin*>(std::calloc(static_cast<size_t>(n), sizeof(RirConvBin)));
  setup->bitrev = static_cast<int32_t*>(std::calloc(static_cast<size_t>(n), sizeof(int32_t)));
  setup->part_tables = kv_alloc_floats(3L * f / 2);
  setup->part_bitrev = static_cast<int32_t*>(std::calloc(static_cast<size_t>(f / 2), sizeof(int32_t)));
  filter->spectrum_len = static_cast<int32_t>(spectrum + 2);
  filter->current = reinterpret_cast<RirConvBin*>(kv_alloc_floats(spectrum + 2));
  filter->target = reinterpret_cast<RirConvBin*>(kv_alloc_floats(spectrum + 2));
  filter->history = kv_alloc_floats(ring);
  filter->fdl = kv_alloc_floats(spectrum);
  filter->history_len = ring;
  work->in_spectrum = reinterpret_cast<RirConvBin*>(kv_alloc_floats(n + 2L));
  work->product = reinterpret_cast<RirConvBin*>(kv_alloc_floats(std::max(n + 2L, 2L * kp)));
  work->time = kv_alloc_floats(ring);
  if (!setup->twiddle || !setup->bitrev || !setup->part_tables || !setup->part_bitrev || !filter->current ||
      !filter->target || !filter->history || !filter->fdl || !work->in_spectrum || !work->product || !work->time) {
    kv_rirconv_free(setup, filter, work);
    std::fputs("RIR memory allocation problem!\n", stderr);
    return -2;
  }
  fillTables(setup);
  *weightOf(filter->target, *setup) = 1.0f;  // the placeholder: 1/N in every float
  kv_rirconv_reset(n, filter);
  return 0;
}

void kv_rirconv_set_ir(const RirConvSetup* setup, RirConvBin* spectrum_out, float* scratch, const float* ir) {
  const PartitionPlan plan(*setup);
  const int L = setup->block_len;
  float* spectrum = reinterpret_cast<float*>(spectrum_out);
  for (int p = 0; p < setup->partitions; ++p) {
    const int count = std::min(L, setup->ir_len - p * L);
    std::copy(ir + static_cast<long>(p) * L, ir + static_cast<long>(p) * L + count, scratch);
    std::fill(scratch + count, scratch + plan.f, 0.0f);
    plan.forward([&](int j) { return scratch[j]; }, spectrum + static_cast<long>(p) * setup->part_stride);
  }
  float* weight = weightOf(spectrum_out, *setup);
  weight[0] = weight[1] = 0.0f;
}

void kv_rirconv_process(RirConvSetup* setup, RirConvFilter* filter, RirConvWork* work, const float* in,
                        float* out, int32_t accumulate) {
  const PartitionPlan plan(*setup);
  const int L = setup->block_len;
  const int P = setup->partitions;
  const int stride = setup->part_stride;
  const int mask = filter->history_len - 1;

  // 1. The response in use.
  float* H = reinterpret_cast<float*>(filter->target);
  if (!(setup->xfade > 0.99f)) {
    float* current = reinterpret_cast<float*>(filter->current);
    const float a = setup->xfade, b = 1.0f - setup->xfade;
    for (int i = 0; i < filter->spectrum_len; ++i) current[i] = a * H[i] + b * current[i];
    H = current;
  }

  // 2. The block joins the history (before anything is written to out).
  float* ring = filter->history;
  for (int i = 0; i < L; ++i) ring[(filter->history_pos + i) & mask] = in[i];
  filter->history_pos = (filter->history_pos + L) & mask;
  const int end = filter->history_pos;

  // 3. Spectrum of the last F samples into the delay line.
  filter->fdl_pos = filter->fdl_pos + 1 == P ? 0 : filter->fdl_pos + 1;
  const int start = end - plan.f;
  plan.forward([&](int j) { return ring[(start + j) & mask]; }, filter->fdl + static_cast<long>(filter->fdl_pos) * stride);

  // 4. Sum of the input spectra times the partitions of the response.
  float* yr = reinterpret_cast<float*>(work->product);
  float* yi = yr + plan.kp;
  std::fill(yr, yr + stride, 0.0f);
  int slot = filter->fdl_pos;
  for (int p = 0; p < P; ++p) {
    const float* xr = filter->fdl + static_cast<long>(slot) * stride;
    const float* xi = xr + plan.kp;
    const float* hr = H + static_cast<long>(p) * stride;
    const float* hi = hr + plan.kp;
    for (int k = 0; k < plan.kp; ++k) {
      yr[k] += xr[k] * hr[k] - xi[k] * hi[k];
      yi[k] += xr[k] * hi[k] + xi[k] * hr[k];
    }
    slot = slot == 0 ? P - 1 : slot - 1;
  }

  // 5. Back to time; the last L samples are the block.
  float* time = work->time;
  plan.inverse(yr, time);
  const float scale = 1.0f / static_cast<float>(plan.f);
  const int first = plan.f - L;
  for (int i = 0; i < L; ++i) {
    const int j = first + i;
    const float y = ((j & 1) ? time[plan.h + j / 2] : time[j / 2]) * scale;
    out[i] = accumulate ? out[i] + y : y;
  }

  // 6. The placeholder's share, over the last N samples as the N-point
  // overlap-save sees them.
  const float weight = H[static_cast<long>(P) * stride];
  if (weight != 0.0f) {
    const int n = setup->fft_size;
    for (int j = 0; j < n; ++j) time[j] = ring[(end - n + j) & mask];
    kv_rirconv_fft(time, work->in_spectrum, n, setup->twiddle, setup->bitrev);
    const float c = weight / static_cast<float>(n);
    for (int k = 0; k <= n / 2; ++k) {
      const RirConvBin x = work->in_spectrum[k];
      work->product[k] = {(x.re - x.im) * c, (x.re + x.im) * c};
    }
    inverseFftTable(work->product, time, n, setup->twiddle, setup->bitrev);
    for (int i = 0; i < L; ++i) out[i] += time[n - L + i];
  }
}

void kv_rirconv_reset(int32_t /*fft_size*/, RirConvFilter* filter) {
  std::memset(filter->history, 0, sizeof(float) * static_cast<size_t>(filter->history_len));
  const long fdl = filter->spectrum_len - 2L;
  std::memset(filter->fdl, 0, sizeof(float) * static_cast<size_t>(fdl));
  filter->history_pos = 0;
  filter->fdl_pos = 0;
  std::memcpy(filter->current, filter->target, sizeof(float) * static_cast<size_t>(filter->spectrum_len));
}

void kv_rirconv_free(RirConvSetup* setup, RirConvFilter* filter, RirConvWork* work) {
  kv_free_ptr(setup->twiddle);
  kv_free_ptr(setup->bitrev);
  kv_free_ptr(setup->part_tables);
  kv_free_ptr(setup->part_bitrev);
  kv_free_ptr(filter->current);
  kv_free_ptr(filter->target);
  kv_free_ptr(filter->history);
  kv_free_ptr(filter->fdl);
  kv_free_ptr(work->in_spectrum);
  kv_free_ptr(work->product);
  kv_free_ptr(work->time);
}
