// The vector helpers below are internal and inlined, so the ABI of passing
// 32-byte vectors between functions does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "kv_rirconv.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "kv_alloc_internal.h"
#include "kv_fft.h"
#include "kv_paths_internal.h"

namespace {

int powerOfTwoAtLeast(long value) {
  long c = 1;
  while (c < value) c *= 2;
  return c > (1L << 30) ? -1 : static_cast<int>(c);
}

/* kv_fft's tables of an n-point transform: 5n/4 cosines (at least the two
 * floats n = 2 leaves unread) and n bit reversals. */
float* allocTwiddle(int n) { return kv_alloc_floats(std::max(2L, 5L * n / 4)); }
int32_t* allocBitrev(int n) {
  return static_cast<int32_t*>(std::calloc(static_cast<size_t>(n), sizeof(int32_t)));
}

/* kv_fft's tables, with the cosines computed in double precision and
 * rounded once: kv_fft_init's single-precision angles would double the
 * rounding error of long convolutions. */
void fillTables(int n, float* twiddle, int32_t* bitrev) {
  FftSetup tables{};
  tables.costab = twiddle;
  tables.bitrev = bitrev;
  kv_fft_init(&tables, 0, n, 0, 0);
  for (int i = 0; i < 5 * (n / 4); ++i) twiddle[i] = static_cast<float>(std::cos(2.0 * M_PI * i / n));
}

float* weightOf(RirConvBin* spectrum, const RirConvSetup& s) {
  return reinterpret_cast<float*>(spectrum) + static_cast<long>(s.partitions) * s.part_fft_size;
}

/* Non-zero when a partition from D on changed since the convolver last used them. */
float* laterChangedOf(RirConvBin* target, const RirConvSetup& s) { return weightOf(target, s) + 2; }

/* The response samples a target spectrum was made from, behind the flag. */
float* loadedResponseOf(RirConvBin* target, const RirConvSetup& s) { return weightOf(target, s) + 3; }

/* count samples of the ring ending before slot end (wrapping) into to. */
void readRing(const float* ring, int mask, int end, int count, float* to) {
  const int start = (end - count) & mask;
  const int first = std::min(count, mask + 1 - start);
  std::memcpy(to, ring + start, sizeof(float) * static_cast<size_t>(first));
  std::memcpy(to + first, ring, sizeof(float) * static_cast<size_t>(count - first));
}

/* The count samples of the ring ending before slot end: in place where they
 * do not wrap, else copied into scratch. */
const float* windowOfRing(const float* ring, int mask, int end, int count, float* scratch) {
  const int start = (end - count) & mask;
  if (start + count <= mask + 1) return ring + start;
  readRing(ring, mask, end, count, scratch);
  return scratch;
}

/* count samples from from into the ring from slot start on (wrapping). */
void writeRing(float* ring, int mask, int start, int count, const float* from) {
  const int first = std::min(count, mask + 1 - start);
  std::memcpy(ring + start, from, sizeof(float) * static_cast<size_t>(first));
  std::memcpy(ring, from + first, sizeof(float) * static_cast<size_t>(count - first));
}

// Four complex values {re, im} in one vector.
typedef float v8 __attribute__((vector_size(32)));
// Eight, for AVX-512.
typedef float v16 __attribute__((vector_size(64)));

template <typename V>
inline V loadVector(const float* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename V>
inline void storeVector(float* p, const V& v) {
  std::memcpy(p, &v, sizeof v);
}

inline v8 swapPairs(const v8& v) { return __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6); }
inline v16 swapPairs(const v16& v) {
  return __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
}

/* {re0, im1, re2, im3, ...}: the even elements of re and the odd ones of im. */
inline v8 evenOddOf(const v8& re, const v8& im) {
  return __builtin_shufflevector(re, im, 0, 9, 2, 11, 4, 13, 6, 15);
}
inline v16 evenOddOf(const v16& re, const v16& im) {
  return __builtin_shufflevector(re, im, 0, 17, 2, 19, 4, 21, 6, 23, 8, 25, 10, 27, 12, 29, 14, 31);
}

/* Complex values per step of the product loop: the sums of a step stay in
 * registers over all partitions. */
constexpr int kProductStep = 16;

/* Floats of one chunk of a partition spectrum. The response and the delay
 * line are stored chunk by chunk, the P partitions of a chunk side by side,
 * so that the product loop reads both in order. Spectra of at most one
 * chunk are thus stored partition by partition. */
int chunkOf(int F) { return std::min(F, 2 * kProductStep); }

/* Puts one partition spectrum (F floats in kv_fft's packed form) into slot
 * `slot` of a chunked store of P slots. */
void scatterPartition(float* store, int slot, const float* spectrum, int P, int F) {
  const int chunk = chunkOf(F);
  if (chunk < 2 * kProductStep) {
    std::memcpy(store + static_cast<long>(slot) * chunk, spectrum,
                sizeof(float) * static_cast<size_t>(chunk));
    return;
  }
  for (int k = 0; k < F; k += 2 * kProductStep)
    std::memcpy(store + static_cast<long>(k) * P + static_cast<long>(slot) * chunk, spectrum + k,
                sizeof(float) * 2 * kProductStep);
}

/* The blocks of a round: a response of at least 2 kRound blocks has the
 * products of its partitions from kRound - 1 on summed for kRound blocks at
 * once, at the round's first block, when the input they need is in. */
constexpr int kRound = 4;

/* Slots of the delay line of all P input spectra: a ring of P, and behind it
 * copies of its first kRound - 1, so that the kRound slots from any one of
 * the ring on lie in order. */
int aheadSlots(int P) { return P + kRound - 1; }

/* Puts an input spectrum into slot `slot` of that delay line, and into its copy. */
void scatterInput(float* fdl, int slot, const float* spectrum, int P, int F) {
  scatterPartition(fdl, slot, spectrum, aheadSlots(P), F);
  if (slot < kRound - 1) scatterPartition(fdl, slot + P, spectrum, aheadSlots(P), F);
}

/* The terms of a sum of products: count response partitions (chunked,
 * h_slots of them side by side) and a ring of input spectra (chunked,
 * x_slots side by side, the first `ring` of them a ring); partition i meets the
 * input in slot start - i of the ring. */
struct ProductTerms {
  const float* H;
  int h_slots, count;
  const float* X;
  int x_slots, ring, start;
};

/* The product of spectra shorter than a step of the loop below, stored partition by partition. */
void multiplyShortPartitions(float* y, const ProductTerms& t, int F) {
  std::fill(y, y + F, 0.0f);
  float dc = 0.0f, nyquist = 0.0f;
  for (int i = 0; i < t.count; ++i) {
    const int slot = t.start < i ? t.start - i + t.ring : t.start - i;
    const float* x = t.X + static_cast<long>(slot) * F;
    const float* h = t.H + static_cast<long>(i) * F;
    for (int k = 0; k < F; k += 2) {
      y[k] += x[k] * h[k] - x[k + 1] * h[k + 1];
      y[k + 1] += x[k] * h[k + 1] + x[k + 1] * h[k];
    }
    dc += x[0] * h[0];
    nyquist += x[1] * h[1];
  }
  y[0] = dc;
  y[1] = nyquist;
}

/* For j = 0 .. Blocks - 1, spectrum j of y (F floats each) = the sum of the products of the terms' input
 * spectra and response partitions (kv_fft's packed spectra of F floats, chunked), each partition with the
 * input j slots after the one it meets: the block's sum for Blocks = 1 (plus the F floats of add unless
 * null), the sums of the blocks of a round ahead for more. The sums are kept as x h and x swap(h) by
 * element, {xr hr, xi hi} and {xr hi, xi hr}, so no value is shuffled but h; their differences and sums
 * give the real and imaginary parts at the end. Element 0 holds the real bins 0 and F/2, which the element
 * products give directly. Sums of one block take four vectors a step, of more blocks one, so that they stay
 * in registers. */
template <typename V, int Blocks>
KV_KERNEL void sumProducts(float* y, const ProductTerms& t, int F, const float* add) {
  constexpr int kChunk = 2 * kProductStep;
  constexpr int kWidth = sizeof(V) / sizeof(float);
  constexpr int kVectors = Blocks == 1 ? kChunk / kWidth : 1;
  const long hStride = static_cast<long>(t.h_slots) * kChunk, xStride = static_cast<long>(t.x_slots) * kChunk;
  const long ringSpan = static_cast<long>(t.ring) * kChunk;
  for (int k = 0; k < F; k += kChunk) {
    const float* firstH = t.H + static_cast<long>(k) * t.h_slots;
    const float* ring = t.X + static_cast<long>(k) * t.x_slots;
    const float* firstX = ring + static_cast<long>(t.start) * kChunk;
    for (int step = 0; step < kChunk; step += kWidth * kVectors) {
      V same[Blocks][kVectors] = {}, crossed[Blocks][kVectors] = {};
      const float* h = firstH;
      const float* x = firstX;
      for (int i = 0; i < t.count; ++i, h += kChunk, x = x == ring ? x + ringSpan - kChunk : x - kChunk) {
        if (step == 0) {
          // The same partition of the chunk after next, on its way from the outer caches.
          for (int line = 0; line < kChunk; line += 16) {
            __builtin_prefetch(x + 2 * xStride + line);
            __builtin_prefetch(h + 2 * hStride + line);
          }
        }
        for (int v = 0; v < kVectors; ++v) {
          const V hv = loadVector<V>(h + step + kWidth * v), crossedH = swapPairs(hv);
          for (int j = 0; j < Blocks; ++j) {
            const V xv = loadVector<V>(x + j * kChunk + step + kWidth * v);
            same[j][v] += xv * hv;
            crossed[j][v] += xv * crossedH;
          }
        }
      }
      for (int j = 0; j < Blocks; ++j) {
        float* out = y + static_cast<long>(j) * F + k + step;
        for (int v = 0; v < kVectors; ++v) {
          const V re = same[j][v] - swapPairs(same[j][v]), im = crossed[j][v] + swapPairs(crossed[j][v]);
          V sum = evenOddOf(re, im);
          if (add) sum += loadVector<V>(add + k + step + kWidth * v);
          storeVector(out + kWidth * v, sum);
        }
        if (k == 0 && step == 0) {
          out[0] = add ? same[j][0][0] + add[0] : same[j][0][0];
          out[1] = add ? same[j][0][1] + add[1] : same[j][0][1];
        }
      }
    }
  }
}

/* The vectors of a path's product loop: AVX-512's registers hold twice the floats. */
template <KvPath Path>
using ProductVector = typename std::conditional<Path == KvPath::avx512, v16, v8>::type;

template <KvPath Path>
KV_KERNEL void multiplyPartitions_kernel(float* y, const ProductTerms& t, int F, const float* add) {
  if (F < 2 * kProductStep)
    multiplyShortPartitions(y, t, F);
  else
    sumProducts<ProductVector<Path>, 1>(y, t, F, add);
}
KV_ON_EVERY_PATH_BY_PATH(multiplyPartitions, (float* y, const ProductTerms& t, int F, const float* add),
                         (y, t, F, add))

/* The sums of a round's kRound blocks ahead, for spectra of at least one step. */
template <KvPath Path>
KV_KERNEL void multiplyPartitionsAhead_kernel(float* y, const ProductTerms& t, int F) {
  sumProducts<ProductVector<Path>, kRound>(y, t, F, nullptr);
}
KV_ON_EVERY_PATH_BY_PATH(multiplyPartitionsAhead, (float* y, const ProductTerms& t, int F), (y, t, F))

/* One block of the cross-fade of current toward target; true when a value
 * changed. A value within the
 * smallest normal float of its target takes the target: otherwise the
 * placeholder's weight of a fade with xfade below 0.5 stops at the smallest
 * subnormal above zero (and its transform pair runs on every block), and
 * every fade toward zero spends many blocks in subnormal arithmetic. */
bool crossFade(float* current, const float* target, int count, float xfade) {
  const float a = xfade, b = 1.0f - xfade;
  bool changed = false;
  for (int i = 0; i < count; ++i) {
    const float faded = a * target[i] + b * current[i];
    const float next = std::fabs(faded - target[i]) < FLT_MIN ? target[i] : faded;
    changed |= next != current[i];
    current[i] = next;
  }
  return changed;
}

/* The placeholder's share of the output: the last N history samples through
 * the N-point overlap-save with weight/N in every float of every bin, added
 * to the L samples of out. */
void addPlaceholderShare(const RirConvSetup& s, const RirConvFilter& f, RirConvWork& w, float weight,
                         float* out) {
  const int n = s.fft_size;
  float* time = w.time;
  float* X = &w.in_spectrum[0].re;
  float* Y = &w.product[0].re;
  readRing(f.history, f.history_len - 1, f.history_pos, n, time);
  kv_fft_complex(time, X, n, s.twiddle, s.bitrev);
  const float c = weight / static_cast<float>(n);
  Y[0] = X[0] * c;  // bins 0 and N/2, real
  Y[1] = X[1] * c;
  for (int k = 1; k < n / 2; ++k) {
    Y[2 * k] = (X[2 * k] - X[2 * k + 1]) * c;
    Y[2 * k + 1] = (X[2 * k] + X[2 * k + 1]) * c;
  }
  kv_fft_realpack(Y, time, n, s.twiddle, s.bitrev);
  for (int i = 0; i < s.block_len; ++i) out[i] += time[n - s.block_len + i];
}

}  // namespace

void kv_rirconv_fft(const float* x, RirConvBin* X, int32_t N, const float* twiddle, const int32_t* bitrev) {
  kv_fft_complex(x, &X[0].re, N, twiddle, bitrev);
  X[N / 2] = {X[0].im, 0.0f};
  X[0].im = 0.0f;
}

int32_t kv_rirconv_init(RirConvSetup* setup, RirConvFilter* filter, RirConvWork* work, int32_t block_len,
                        int32_t ir_len) {
  *setup = RirConvSetup{};
  *filter = RirConvFilter{};
  *work = RirConvWork{};
  const int n = powerOfTwoAtLeast(std::max(2L, static_cast<long>(block_len) + ir_len - 1));
  const int f = powerOfTwoAtLeast(2L * block_len);
  const long partitions = block_len < 1 ? 0 : (static_cast<long>(ir_len) + block_len - 1) / block_len;
  if (block_len < 1 || ir_len < 1 || n < 0 || f < 0 || (partitions + kRound) * f > INT32_MAX) {
    std::fputs("RIR memory allocation problem!\n", stderr);
    return -2;
  }
  setup->block_len = block_len;
  setup->ir_len = ir_len;
  setup->xfade = 1.0f;
  setup->fft_size = n;
  setup->part_fft_size = f;
  setup->partitions = static_cast<int32_t>(partitions);
  const bool ahead = partitions >= 2 * kRound && f >= 2 * kProductStep;
  setup->head_partitions = ahead ? kRound - 1 : setup->partitions;
  const long spectrum = static_cast<long>(setup->partitions) * f;
  const long loaded = static_cast<long>(setup->partitions) * block_len;
  const int ring = std::max(n, f);

  setup->twiddle = allocTwiddle(n);
  setup->bitrev = allocBitrev(n);
  setup->part_twiddle = allocTwiddle(f);
  setup->part_bitrev = allocBitrev(f);
  filter->spectrum_len = static_cast<int32_t>(spectrum + 2);
  filter->current = reinterpret_cast<RirConvBin*>(kv_alloc_floats(spectrum + 2));
  filter->target = reinterpret_cast<RirConvBin*>(kv_alloc_floats(spectrum + 3 + loaded));
  filter->history = kv_alloc_floats(ring);
  filter->fdl_len = setup->head_partitions * f;
  filter->fdl = kv_alloc_floats(filter->fdl_len);
  filter->history_len = ring;
  work->in_spectrum = reinterpret_cast<RirConvBin*>(kv_alloc_floats(n + 2L));
  work->product = reinterpret_cast<RirConvBin*>(kv_alloc_floats(std::max(n + 2L, static_cast<long>(f))));
  work->time = kv_alloc_floats(std::max(n, 2 * f));
  if (ahead) {
    filter->ahead = kv_alloc_floats(static_cast<long>(kRound) * f);
    filter->ahead_fdl_len = aheadSlots(setup->partitions) * f;
    filter->ahead_fdl = kv_alloc_floats(filter->ahead_fdl_len);
  }
  if ((ahead && (!filter->ahead || !filter->ahead_fdl)) || !setup->twiddle || !setup->bitrev ||
      !setup->part_twiddle || !setup->part_bitrev || !filter->current || !filter->target ||
      !filter->history || !filter->fdl || !work->in_spectrum || !work->product || !work->time) {
    kv_rirconv_free(setup, filter, work);
    std::fputs("RIR memory allocation problem!\n", stderr);
    return -2;
  }
  fillTables(n, setup->twiddle, setup->bitrev);
  fillTables(f, setup->part_twiddle, setup->part_bitrev);
  // The placeholder: 1/N in every float. The zero partitions are the spectra
  // of the zero samples recorded as loaded.
  *weightOf(filter->target, *setup) = 1.0f;
  kv_rirconv_reset(n, filter);
  return 0;
}

void kv_rirconv_set_ir(const RirConvSetup* setup, RirConvBin* spectrum_out, float* scratch, const float* ir) {
  const int L = setup->block_len;
  const int F = setup->part_fft_size;
  float* spectrum = reinterpret_cast<float*>(spectrum_out);
  float* loaded = loadedResponseOf(spectrum_out, *setup);
  for (int p = 0; p < setup->partitions; ++p) {
    const long first = static_cast<long>(p) * L;
    const size_t bytes = sizeof(float) * static_cast<size_t>(std::min(L, setup->ir_len - p * L));
    if (std::memcmp(loaded + first, ir + first, bytes) == 0) continue;  // its spectrum is in place
    std::memcpy(loaded + first, ir + first, bytes);
    std::memcpy(scratch, ir + first, bytes);
    std::fill(scratch + bytes / sizeof(float), scratch + F, 0.0f);
    kv_fft_complex(scratch, scratch + F, F, setup->part_twiddle, setup->part_bitrev);
    const int D = setup->head_partitions;
    if (p < D) {
      scatterPartition(spectrum, p, scratch + F, D, F);
    } else {
      scatterPartition(spectrum + static_cast<long>(D) * F, p - D, scratch + F, setup->partitions - D, F);
      *laterChangedOf(spectrum_out, *setup) = 1.0f;
    }
  }
  float* weight = weightOf(spectrum_out, *setup);
  weight[0] = weight[1] = 0.0f;
}

void kv_rirconv_process(RirConvSetup* setup, RirConvFilter* filter, RirConvWork* work, const float* in,
                        float* out, int32_t accumulate) {
  const int L = setup->block_len;
  const int P = setup->partitions;
  const int F = setup->part_fft_size;
  const int D = setup->head_partitions;
  const int mask = filter->history_len - 1;

  // 1. The response in use, and whether it changed since the sums ahead were made.
  float* H = reinterpret_cast<float*>(filter->target);
  float* later_changed = laterChangedOf(filter->target, *setup);
  bool changed = *later_changed != 0.0f;
  *later_changed = 0.0f;
  const int from_current = setup->xfade > 0.99f ? 0 : 1;
  if (from_current) {
    float* current = reinterpret_cast<float*>(filter->current);
    changed = crossFade(current, H, filter->spectrum_len, setup->xfade) || changed;
    H = current;
  }
  changed = changed || from_current != filter->ahead_source;

  // 2. The block joins the history (before anything is written to out).
  float* ring = filter->history;
  writeRing(ring, mask, filter->history_pos, L, in);
  filter->history_pos = (filter->history_pos + L) & mask;

  // 3. Spectrum of the last F samples into the delay lines.
  float* time = work->time;
  const float* window = windowOfRing(ring, mask, filter->history_pos, F, time);
  float* y = &work->product[0].re;
  kv_fft_complex(window, y, F, setup->part_twiddle, setup->part_bitrev);
  filter->fdl_pos = filter->fdl_pos + 1 == D ? 0 : filter->fdl_pos + 1;
  scatterPartition(filter->fdl, filter->fdl_pos, y, D, F);

  // 4. The later partitions' share of the block: from the sums ahead, made at the round's first block, or
  // for this block alone after a change. While the response changes from round to round (as in a glide)
  // the sums ahead would be wasted, so they wait for a round without changes.
  const float* ahead = nullptr;
  if (D < P) {
    filter->ahead_pos = filter->ahead_pos + 1 == P ? 0 : filter->ahead_pos + 1;
    scatterInput(filter->ahead_fdl, filter->ahead_pos, y, P, F);
    const int b = filter->round_block;
    const int start = filter->ahead_pos < D ? filter->ahead_pos - D + P : filter->ahead_pos - D;
    const ProductTerms later{
        H + static_cast<long>(D) * F, P - D, P - D, filter->ahead_fdl, aheadSlots(P), P, start};
    float* sums = filter->ahead + static_cast<long>(b) * F;
    const bool gliding = b == 0 && filter->round_changed;
    if (b == 0) filter->round_changed = 0;
    filter->round_changed = filter->round_changed || changed;
    if (b == 0 && !gliding) {
      multiplyPartitionsAhead(filter->ahead, later, F);
      filter->ahead_stale = 0;
    } else if (changed || gliding || filter->ahead_stale) {
      multiplyPartitions(sums, later, F, nullptr);
      filter->ahead_stale = 1;
    }
    filter->ahead_source = from_current;
    filter->round_block = b + 1 == kRound ? 0 : b + 1;
    ahead = sums;
  }

  // 5. Sum of the input spectra times the first D partitions of the response, plus that share.
  multiplyPartitions(y, ProductTerms{H, D, D, filter->fdl, D, D, filter->fdl_pos}, F, ahead);

  // 6. Back to time; the last L samples are the block.
  kv_fft_realpack(y, time, F, setup->part_twiddle, setup->part_bitrev);
  const float* block = time + F - L;
  for (int i = 0; i < L; ++i) out[i] = accumulate ? out[i] + block[i] : block[i];

  // 7. The placeholder's share.
  const float weight = H[static_cast<long>(P) * F];
  if (weight != 0.0f) addPlaceholderShare(*setup, *filter, *work, weight, out);
}

void kv_rirconv_reset(int32_t /*fft_size*/, RirConvFilter* filter) {
  std::memset(filter->history, 0, sizeof(float) * static_cast<size_t>(filter->history_len));
  std::memset(filter->fdl, 0, sizeof(float) * static_cast<size_t>(filter->fdl_len));
  if (filter->ahead_fdl)
    std::memset(filter->ahead_fdl, 0, sizeof(float) * static_cast<size_t>(filter->ahead_fdl_len));
  filter->history_pos = 0;
  filter->fdl_pos = 0;
  filter->ahead_pos = 0;
  filter->round_block = 0;  // the next block makes the sums ahead anew
  filter->round_changed = 0;
  std::memcpy(filter->current, filter->target, sizeof(float) * static_cast<size_t>(filter->spectrum_len));
}

void kv_rirconv_free(RirConvSetup* setup, RirConvFilter* filter, RirConvWork* work) {
  kv_free_ptr(setup->twiddle);
  kv_free_ptr(setup->bitrev);
  kv_free_ptr(setup->part_twiddle);
  kv_free_ptr(setup->part_bitrev);
  kv_free_ptr(filter->current);
  kv_free_ptr(filter->target);
  kv_free_ptr(filter->history);
  kv_free_ptr(filter->fdl);
  kv_free_ptr(filter->ahead);
  kv_free_ptr(filter->ahead_fdl);
  kv_free_ptr(work->in_spectrum);
  kv_free_ptr(work->product);
  kv_free_ptr(work->time);
}
