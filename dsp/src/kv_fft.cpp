// ==== Real FFT ====
// A half-length complex FFT (decimation in time on bit-reversed input, in
// radix-4 passes with at most one radix-2 stage) with the split into the
// spectrum of a real signal. Source: E. O. Brigham, "The Fast Fourier
// Transform and Its Applications", Prentice Hall 1988, sec. 9.3 (the 2N-point
// real transform from an N-point complex one).
//
// The kernels are written with the vector extensions GCC and Clang share and built for AVX-512,
// for AVX2/FMA and for the x86-64 baseline (the same operations, so the same
// results), chosen at run time. On the AVX-512 path the stages after the
// reordering also take eight complex values per vector (again the same
// operations per value).

// The vector helpers below are internal and always inlined, so the ABI of
// passing 32-byte vectors between functions does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "kv_fft.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "kv_alloc_internal.h"
#include "kv_paths_internal.h"

#define KV_INLINE __attribute__((always_inline)) inline

namespace {

typedef float v8 __attribute__((vector_size(32)));  // four complex values {re, im}

KV_INLINE v8 load8(const float* p) {
  v8 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

KV_INLINE void store8(float* p, const v8& v) { std::memcpy(p, &v, sizeof v); }

typedef float v16 __attribute__((vector_size(64)));  // eight complex values, for AVX-512

template <typename V>
KV_INLINE V load(const float* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename V>
KV_INLINE void store(float* p, const V& v) {
  std::memcpy(p, &v, sizeof v);
}

// Complex values per vector.
template <typename V>
constexpr int kValues = sizeof(V) / (2 * sizeof(float));

// {even, odd, even, odd, ...}
template <typename V>
KV_INLINE V alternate(float even, float odd) {
  V v;
  for (int i = 0; i < 2 * kValues<V>; ++i) v[i] = i % 2 ? odd : even;
  return v;
}

KV_INLINE v8 swap_pairs(const v8& x) { return __builtin_shufflevector(x, x, 1, 0, 3, 2, 5, 4, 7, 6); }
KV_INLINE v16 swap_pairs(const v16& x) {
  return __builtin_shufflevector(x, x, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
}

KV_INLINE v8 reverse_pairs(const v8& x) { return __builtin_shufflevector(x, x, 6, 7, 4, 5, 2, 3, 0, 1); }

// {x0, x0, x1, x1, x2, x2, x3, x3}
KV_INLINE v8 spread_low(const v8& x) { return __builtin_shufflevector(x, x, 0, 0, 1, 1, 2, 2, 3, 3); }

// x times the twiddles {c + j d}, given as {c, c} and {-d, d} per value.
template <typename V>
KV_INLINE V twiddle(const V& x, const V& c, const V& d) {
  return x * c + swap_pairs(x) * d;
}

// Twiddles {c + j d} in the form twiddle() takes: {c, c} and {-d, d}.
template <typename V>
struct Rotation {
  V c, d;
};

// The rotation of twiddles w = {wr, wi} given as interleaved values.
KV_INLINE Rotation<v8> rotation_of(const v8& w) {
  return {__builtin_shufflevector(w, w, 0, 0, 2, 2, 4, 4, 6, 6),
          __builtin_shufflevector(w, w, 1, 1, 3, 3, 5, 5, 7, 7) * alternate<v8>(-1, 1)};
}
KV_INLINE Rotation<v16> rotation_of(const v16& w) {
  return {__builtin_shufflevector(w, w, 0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14),
          __builtin_shufflevector(w, w, 1, 1, 3, 3, 5, 5, 7, 7, 9, 9, 11, 11, 13, 13, 15, 15) *
              alternate<v16>(-1, 1)};
}

// {cos, sin} of values k.. of a cosine table with stride 2 (first floats of c and s) interleaved.
KV_INLINE v8 interleave_even(const v8& c, const v8& s) {
  return __builtin_shufflevector(c, s, 0, 8, 2, 10, 4, 12, 6, 14);
}
KV_INLINE v16 interleave_even(const v16& c, const v16& s) {
  return __builtin_shufflevector(c, s, 0, 16, 2, 18, 4, 20, 6, 22, 8, 24, 10, 26, 12, 28, 14, 30);
}

template <typename V>
KV_INLINE V rotate(const V& x, const Rotation<V>& r) {
  return twiddle(x, r.c, r.d);
}

template <typename V>
KV_INLINE Rotation<V> load_rotation(const float* c, const float* d) {
  return {load<V>(c), load<V>(d)};
}

const v8 kConjugate{1, -1, 1, -1, 1, -1, 1, -1};

// Twiddles exp(-/+ j 2 pi index / n) from the cosine table, interleaved.
// forward_sign is 1 for exp(-j theta), -1 for exp(+j theta).
struct TwiddleTable {
  const float* costab;
  int quarter;
  float forward_sign;
};

// Half-sizes 1 and 2 in one pass: four complex values per vector.
KV_INLINE void first_two_stages(float* z, int M, float forward_sign) {
  const float s = forward_sign;
  const v8 odd_sign{1, 1, -1, -1, 1, 1, -1, -1};
  const v8 minus_j{1, 1, s, -s, 1, 1, s, -s};  // -/+ j on the swapped fourth value
  const v8 high_sign{1, 1, 1, 1, -1, -1, -1, -1};
  for (int g = 0; g < M; g += 4) {
    const v8 x = load8(z + 2 * g);
    const v8 y = __builtin_shufflevector(x, x, 0, 1, 0, 1, 4, 5, 4, 5) +
                 __builtin_shufflevector(x, x, 2, 3, 2, 3, 6, 7, 6, 7) * odd_sign;
    const v8 low = __builtin_shufflevector(y, y, 0, 1, 2, 3, 0, 1, 2, 3);
    const v8 high = __builtin_shufflevector(y, y, 4, 5, 7, 6, 4, 5, 7, 6) * minus_j;
    store8(z + 2 * g, low + high * high_sign);
  }
}

// Radix-4 twiddles of the stages with half-size b <= kTableLargest, in the
// form the butterflies take, computed once in double precision: the
// rotations by W^k, W^2k, W^3k (W = exp(-j 2 pi / 4b)) as c and d vectors of G
// values of k, 12 G floats per G values, for G = 4 and for G = 8 (from b = 8
// on). Stage b starts at float 12 (b - 4). The radix-2 stage of half-size b
// uses the W^2k of the radix-4 stage b.
constexpr int kTableLargest = 512;
constexpr int kTableFloats = 12 * (2 * kTableLargest - 4);

template <int G>
void fill_stage_table(float* values) {
  for (int b = std::max(4, G); b <= kTableLargest; b *= 2) {
    for (int k = 0; k < b; ++k) {
      for (int power = 1; power <= 3; ++power) {
        const double angle = 2.0 * M_PI * power * k / (4.0 * b);
        const float c = static_cast<float>(std::cos(angle)), s = static_cast<float>(std::sin(angle));
        float* v = values + 12 * (b - 4) + 12 * G * (k / G) + 4 * G * (power - 1) + 2 * (k % G);
        v[0] = v[1] = c;
        v[2 * G] = s;  // d of exp(-j angle): {-im, im}
        v[2 * G + 1] = -s;
      }
    }
  }
}

struct StageTable {
  float narrow[kTableFloats];  // G = 4
  float wide[kTableFloats];    // G = 8
  StageTable() : narrow(), wide() {
    fill_stage_table<4>(narrow);
    fill_stage_table<8>(wide);
  }
};

const StageTable& stage_table() {
  static const StageTable table;
  return table;
}

// The table of the vector width, for the stages it covers.
KV_INLINE const float* table_for(const StageTable& t, v8) { return t.narrow; }
KV_INLINE const float* table_for(const StageTable& t, v16) { return t.wide; }

// A rotation from the table at the twiddles of the values of one vector;
// the inverse turns the other way.
template <bool Inverse, typename V>
KV_INLINE Rotation<V> table_rotation(const float* w, int power) {
  const float* c = w + 4 * kValues<V> * (power - 1);
  const V d = load<V>(c + 2 * kValues<V>);
  return {load<V>(c), Inverse ? -d : d};
}

// Radix-2 stage of half-size b (a multiple of the values per vector) over
// count values, with twiddles from the stage table.
template <bool Inverse, typename V>
KV_INLINE void radix2_table_stage(float* z, int count, int b, const float* table) {
  for (int g = 0; g < count; g += 2 * b) {
    float* low = z + 2 * g;
    float* high = low + 2 * b;
    const float* w = table + 12 * (b - 4);
    for (int k = 0; k < b; k += kValues<V>, w += 12 * kValues<V>) {
      const V a = load<V>(low + 2 * k);
      const V t = rotate(load<V>(high + 2 * k), table_rotation<Inverse, V>(w, 2));
      store(low + 2 * k, a + t);
      store(high + 2 * k, a - t);
    }
  }
}

// Radix-4 butterflies on the values at k, k + b, k + 2b, k + 3b of one group
// (two radix-2 stages of half-sizes b and 2b), with twiddles W^2k, W^k, W^3k.
template <typename V>
KV_INLINE void radix4_butterfly(float* p, int b, const Rotation<V>& w1, const Rotation<V>& w2,
                                const Rotation<V>& w3, const V& quarter) {
  const V a = load<V>(p);
  const V bb = rotate(load<V>(p + 2 * b), w2);
  const V c = rotate(load<V>(p + 4 * b), w1);
  const V d = rotate(load<V>(p + 6 * b), w3);
  const V s0 = a + bb, s1 = a - bb, s2 = c + d;
  const V s3 = swap_pairs(c - d) * quarter;  // -/+ j (c - d)
  store(p, s0 + s2);
  store(p + 2 * b, s1 + s3);
  store(p + 4 * b, s0 - s2);
  store(p + 6 * b, s1 - s3);
}

template <typename V>
KV_INLINE V quarter_turn(float forward_sign) {
  return alternate<V>(forward_sign, -forward_sign);
}

// Radix-4 pass of half-size b <= kTableLargest over count values.
template <bool Inverse, typename V>
KV_INLINE void radix4_table_stage(float* z, int count, int b, const float* table) {
  const V quarter = quarter_turn<V>(Inverse ? -1.0f : 1.0f);
  for (int g = 0; g < count; g += 4 * b) {
    const float* w = table + 12 * (b - 4);
    for (int k = 0; k < b; k += kValues<V>, w += 12 * kValues<V>)
      radix4_butterfly(z + 2 * (g + k), b, table_rotation<Inverse, V>(w, 1), table_rotation<Inverse, V>(w, 2),
                       table_rotation<Inverse, V>(w, 3), quarter);
  }
}

// Twiddles of one block of k of the larger stages are made once and used by
// every group of the stage.
constexpr int kTwiddleBlock = 64;

// Radix-4 pass over groups of 4b values, with W^k from the cosine table and
// its powers.
template <typename V>
KV_INLINE void radix4_stage(float* z, int M, int b, const TwiddleTable& table) {
  alignas(64) float w[2 * kTwiddleBlock];
  alignas(64) float c[3][2 * kTwiddleBlock], d[3][2 * kTwiddleBlock];
  const V quarter = quarter_turn<V>(table.forward_sign);
  const int step = table.quarter / b;
  for (int k0 = 0; k0 < b; k0 += kTwiddleBlock) {
    const int count = std::min(kTwiddleBlock, b - k0);
    for (int k = 0; k < count; ++k) {
      const int index = (k0 + k) * step;
      w[2 * k] = table.costab[index];
      w[2 * k + 1] = table.forward_sign * table.costab[index + table.quarter];
    }
    for (int k = 0; k < 2 * count; k += 2 * kValues<V>) {
      const Rotation<V> r1 = rotation_of(load<V>(w + k));
      const V w2 = rotate(load<V>(w + k), r1);
      const Rotation<V> r2 = rotation_of(w2), r3 = rotation_of(rotate(w2, r1));
      store(c[0] + k, r1.c), store(d[0] + k, r1.d);
      store(c[1] + k, r2.c), store(d[1] + k, r2.d);
      store(c[2] + k, r3.c), store(d[2] + k, r3.d);
    }
    for (int g = 0; g < M; g += 4 * b) {
      for (int k = 0; k < 2 * count; k += 2 * kValues<V>)
        radix4_butterfly(z + 2 * (g + k0) + k, b, load_rotation<V>(c[0] + k, d[0] + k),
                         load_rotation<V>(c[1] + k, d[1] + k), load_rotation<V>(c[2] + k, d[2] + k), quarter);
    }
  }
}

// The last radix-4 pass (one group of M = 4b values): the table is read in
// order at every second entry, the higher twiddles are its powers.
template <typename V>
KV_INLINE void last_radix4_stage(float* z, int b, const TwiddleTable& table) {
  const V quarter = quarter_turn<V>(table.forward_sign);
  const V sign = alternate<V>(1, table.forward_sign);
  for (int k = 0; k < b; k += kValues<V>) {
    const V c = load<V>(table.costab + 2 * k), s = load<V>(table.costab + 2 * k + table.quarter);
    const V w1 = interleave_even(c, s) * sign;
    const Rotation<V> r1 = rotation_of(w1);
    const V w2 = rotate(w1, r1);
    radix4_butterfly(z + 2 * k, b, r1, rotation_of(w2), rotation_of(rotate(w2, r1)), quarter);
  }
}

// Bit-reversed reordering of M complex values in tiles of 8 x 8: index
// i = a S + t 8 + b (S = M / 8, a and b below 8) has the reversed index
// rev8(b) S + rev(t) 8 + rev8(a). Tile t is thus tile rev(t) transposed,
// with rows and columns in 3-bit reversed order; both are read and written
// in whole rows. The table entry of t 8 is the float offset of tile rev(t).
constexpr int kTile = 8;
constexpr int kRev8[kTile] = {0, 4, 2, 6, 1, 5, 3, 7};

typedef long long v4q __attribute__((vector_size(32)));  // four complex values as 64-bit lanes

KV_INLINE void transpose4(v4q& r0, v4q& r1, v4q& r2, v4q& r3) {
  const v4q t0 = __builtin_shufflevector(r0, r1, 0, 4, 2, 6),
            t1 = __builtin_shufflevector(r0, r1, 1, 5, 3, 7);
  const v4q t2 = __builtin_shufflevector(r2, r3, 0, 4, 2, 6),
            t3 = __builtin_shufflevector(r2, r3, 1, 5, 3, 7);
  r0 = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  r1 = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  r2 = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  r3 = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

struct Tile {
  v4q row[kTile][2];
};

// Four-point transforms of v[0..3] into r[first], r[first + 2], r[first + 4],
// r[first + 6]; quarter makes the quarter turn W^2 of the eight-point one.
KV_INLINE void radix4_into(v8* r, int first, const v8 v[4], const v8& quarter) {
  const v8 p0 = v[0] + v[2], p1 = v[0] - v[2], p2 = v[1] + v[3], p3 = swap_pairs(v[1] - v[3]) * quarter;
  r[first] = p0 + p2;
  r[first + 2] = p1 + p3;
  r[first + 4] = p0 - p2;
  r[first + 6] = p1 - p3;
}

// The first three stages of the transform of a tile's columns: with the
// rows r[a] in natural order, r[j] = sum over a of r[a] W^ja, W = exp(-/+ j 2 pi / 8).
template <bool Inverse>
KV_INLINE void radix8_rows(v8 r[kTile]) {
  const v8 quarter = quarter_turn<v8>(Inverse ? -1.0f : 1.0f);
  const float root_half = static_cast<float>(M_SQRT1_2);
  v8 sum[4], diff[4];
  for (int a = 0; a < 4; ++a) {
    sum[a] = r[a] + r[a + 4];
    diff[a] = r[a] - r[a + 4];
  }
  diff[1] = (diff[1] + swap_pairs(diff[1]) * quarter) * root_half;
  diff[2] = swap_pairs(diff[2]) * quarter;
  diff[3] = (swap_pairs(diff[3]) * quarter - diff[3]) * root_half;
  radix4_into(r, 0, sum, quarter);
  radix4_into(r, 1, diff, quarter);
}

// Reads a tile (rows stride floats apart), runs the first three stages on
// its columns and transposes it.
template <bool Inverse>
KV_INLINE void read_tile(Tile& m, const float* base, int stride) {
  for (int half = 0; half < 2; ++half) {
    v8 r[kTile];
    for (int a = 0; a < kTile; ++a) r[a] = load8(base + a * stride + 8 * half);
    radix8_rows<Inverse>(r);
    for (int j = 0; j < kTile; ++j) m.row[j][half] = (v4q)r[j];
  }
  transpose4(m.row[0][0], m.row[1][0], m.row[2][0], m.row[3][0]);
  transpose4(m.row[0][1], m.row[1][1], m.row[2][1], m.row[3][1]);
  transpose4(m.row[4][0], m.row[5][0], m.row[6][0], m.row[7][0]);
  transpose4(m.row[4][1], m.row[5][1], m.row[6][1], m.row[7][1]);
  for (int i = 0; i < 4; ++i) std::swap(m.row[i][1], m.row[4 + i][0]);
}

// Writes a tile with its rows in 3-bit reversed order.
KV_INLINE void write_tile(float* base, int stride, const Tile& m) {
  for (int a = 0; a < kTile; ++a) std::memcpy(base + a * stride, m.row[kRev8[a]], sizeof m.row[0]);
}

KV_INLINE void copy_pair(float* to, const float* from) { std::memcpy(to, from, 2 * sizeof(float)); }

// z[i] = {in[bitrev[i]], in[bitrev[i] + 1]} for i < M; from M = 64 on, with
// the first three stages of the forward transform done.
KV_KERNEL void load_bit_reversed_kernel(const float* in, float* z, int M, const int32_t* bitrev) {
  if (M < kTile * kTile) {
    for (int i = 0; i < M; ++i) copy_pair(z + 2 * i, in + bitrev[i]);
    return;
  }
  const int stride = 2 * M / kTile, tiles = M / (kTile * kTile);
  Tile m;
  for (int t = 0; t < tiles; ++t) {
    read_tile<false>(m, in + bitrev[t * kTile], stride);
    write_tile(z + 2 * kTile * t, stride, m);
  }
}
KV_ON_EVERY_PATH(load_bit_reversed, (const float* in, float* z, int M, const int32_t* bitrev),
                 (in, z, M, bitrev))

// Puts the M complex values of z into bit-reversed order, in place; from
// M = 64 on, with the first three stages of the inverse transform done.
KV_KERNEL void reverse_in_place_kernel(float* z, int M, const int32_t* bitrev) {
  if (M < kTile * kTile) {
    for (int i = 0; i < M; ++i) {
      const int r = bitrev[i] / 2;
      if (i < r) {
        float t[2];
        copy_pair(t, z + 2 * i);
        copy_pair(z + 2 * i, z + 2 * r);
        copy_pair(z + 2 * r, t);
      }
    }
    return;
  }
  const int stride = 2 * M / kTile, tiles = M / (kTile * kTile);
  Tile first, second;
  for (int t = 0; t < tiles; ++t) {
    float* here = z + 2 * kTile * t;
    float* there = z + bitrev[t * kTile];
    if (there < here) continue;
    read_tile<true>(first, here, stride);
    read_tile<true>(second, there, stride);
    write_tile(here, stride, second);
    write_tile(there, stride, first);
  }
}
KV_ON_EVERY_PATH(reverse_in_place, (float* z, int M, const int32_t* bitrev), (z, M, bitrev))

// Stages whose groups hold at most this many values run block by block, so
// that a block stays in the first-level cache through all of them.
constexpr int kBlockValues = 2048;

// In-place complex FFT of M values in bit-reversed order.
template <bool Inverse, typename V>
KV_INLINE void butterflies(float* z, int M, const float* costab, int n) {
  const float sign = Inverse ? -1.0f : 1.0f;
  if (M < 4) {
    for (int i = 0; i + 1 < M; i += 2) {
      const float r = z[2 * i], im = z[2 * i + 1];
      z[2 * i] = r + z[2 * i + 2];
      z[2 * i + 1] = im + z[2 * i + 3];
      z[2 * i + 2] = r - z[2 * i + 2];
      z[2 * i + 3] = im - z[2 * i + 3];
    }
    return;
  }
  // The reordering did the first three stages from 64 values on.
  const bool reordering_did_three = M >= kTile * kTile;
  const int first = reordering_did_three ? 8 : 4;  // group size after the first stages
  int stages = 0;
  while ((first << stages) < M) ++stages;
  const bool odd = stages % 2;
  int block = odd ? 2 * first : first;
  while (4 * block <= std::min(M, kBlockValues)) block *= 4;
  const float* twiddles = table_for(stage_table(), V{});
  for (int start = 0; start < M; start += block) {
    float* values = z + 2 * start;
    if (!reordering_did_three) first_two_stages(values, block, sign);
    int b = first;
    if (odd) {
      radix2_table_stage<Inverse, V>(values, block, b, twiddles);
      b *= 2;
    }
    for (; 4 * b <= block; b *= 4) radix4_table_stage<Inverse, V>(values, block, b, twiddles);
  }
  const TwiddleTable table{costab, n / 4, sign};
  int b = block;
  for (; 4 * b < M; b *= 4) radix4_stage<V>(z, M, b, table);
  if (4 * b == M) last_radix4_stage<V>(z, b, table);
}

KV_KERNEL void forward_butterflies_kernel(float* z, int M, const float* costab, int n) {
  butterflies<false, v8>(z, M, costab, n);
}
KV_ON_EVERY_PATH(forward_butterflies, (float* z, int M, const float* costab, int n), (z, M, costab, n))

KV_KERNEL void inverse_butterflies_kernel(float* z, int M, const float* costab, int n) {
  butterflies<true, v8>(z, M, costab, n);
}
KV_ON_EVERY_PATH(inverse_butterflies, (float* z, int M, const float* costab, int n), (z, M, costab, n))

// On the AVX-512 path, eight values per vector from the stages after the
// reordering on (the same operations per value, so the same results).
KV_AVX512 void wide_forward_butterflies(float* z, int M, const float* costab, int n) {
  butterflies<false, v16>(z, M, costab, n);
}

KV_AVX512 void wide_inverse_butterflies(float* z, int M, const float* costab, int n) {
  butterflies<true, v16>(z, M, costab, n);
}

template <bool Inverse>
void run_butterflies(float* z, int M, const float* costab, int n) {
  const bool wide = M >= kTile * kTile && kv_path() == KvPath::avx512;
  if (Inverse)
    (wide ? wide_inverse_butterflies : inverse_butterflies)(z, M, costab, n);
  else
    (wide ? wide_forward_butterflies : forward_butterflies)(z, M, costab, n);
}

// Rebuilds the spectrum of n real samples from the half-length transform Z
// of the sample pairs, in place: for k and M - k at once, with
// E = Z[k] + conj(Z[M-k]), O = -j (Z[k] - conj(Z[M-k])) and w = exp(-j 2 pi k / n),
// X[k] = (E + O w) / 2 and X[M-k] = conj(E - O w) / 2.
KV_KERNEL void split_real_kernel(float* z, int n, const float* costab) {
  const int M = n / 2, quarter = n / 4;
  const float r0 = z[0], i0 = z[1];
  z[0] = r0 + i0;
  z[1] = r0 - i0;
  if (quarter > 0) z[2 * quarter + 1] = -z[2 * quarter + 1];  // n = 2 has no quarter bin
  int k = 1;
  for (; k + 3 < quarter; k += 4) {
    float* p = z + 2 * k;
    float* q = z + 2 * (M - k - 3);
    const v8 zk = load8(p), zm = reverse_pairs(load8(q)) * kConjugate;
    const v8 e = zk + zm, o = swap_pairs(zk - zm) * kConjugate;
    const v8 c = spread_low(load8(costab + k));
    const v8 s = spread_low(load8(costab + k + quarter));
    const v8 ow = twiddle(o, c, s * v8{-1, 1, -1, 1, -1, 1, -1, 1});
    store8(p, 0.5f * (e + ow));
    store8(q, reverse_pairs(0.5f * (e - ow) * kConjugate));
  }
  for (; k < quarter; ++k) {
    float* p = z + 2 * k;
    float* q = z + 2 * (M - k);
    const float er = p[0] + q[0], ei = p[1] - q[1];
    const float dr = p[0] - q[0], di = p[1] + q[1];  // O = {di, -dr}
    const float c = costab[k], s = costab[k + quarter];
    const float pr = di * c + dr * s, pi = di * s - dr * c;
    p[0] = 0.5f * (er + pr);
    p[1] = 0.5f * (ei + pi);
    q[0] = 0.5f * (er - pr);
    q[1] = -0.5f * (ei - pi);
  }
}
KV_ON_EVERY_PATH(split_real, (float* z, int n, const float* costab), (z, n, costab))

// The reverse of split_real, scaled by 1/n: with E = X[k] + conj(X[M-k])
// and T = (X[k] - conj(X[M-k])) exp(+j 2 pi k / n), Z[k] = E + j T and
// Z[M-k] = conj(E - j T).
KV_KERNEL void unsplit_real_kernel(const float* x, float* z, int n, const float* costab) {
  const int M = n / 2, quarter = n / 4;
  const float scale = 1.0f / n;
  z[0] = scale * (x[0] + x[1]);
  z[1] = scale * (x[0] - x[1]);
  if (quarter > 0) {
    z[2 * quarter] = scale * 2.0f * x[2 * quarter];
    z[2 * quarter + 1] = scale * -2.0f * x[2 * quarter + 1];
  }
  int k = 1;
  for (; k + 3 < quarter; k += 4) {
    const v8 p = load8(x + 2 * k), q = reverse_pairs(load8(x + 2 * (M - k - 3))) * kConjugate;
    const v8 c = spread_low(load8(costab + k));
    const v8 s = spread_low(load8(costab + k + quarter));
    const v8 e = p + q;
    const v8 jt =
        swap_pairs(twiddle(p - q, c, s * v8{1, -1, 1, -1, 1, -1, 1, -1})) * v8{-1, 1, -1, 1, -1, 1, -1, 1};
    store8(z + 2 * k, scale * (e + jt));
    store8(z + 2 * (M - k - 3), reverse_pairs(scale * (e - jt) * kConjugate));
  }
  for (; k < quarter; ++k) {
    const float* p = x + 2 * k;
    const float* q = x + 2 * (M - k);
    const float c = costab[k], s = -costab[k + quarter];  // cos phi, sin phi
    const float a = (p[0] - q[0]) * c - (p[1] + q[1]) * s;
    const float b = (p[1] + q[1]) * c + (p[0] - q[0]) * s;
    z[2 * k] = scale * (p[0] + q[0] - b);
    z[2 * k + 1] = scale * (p[1] - q[1] + a);
    z[2 * (M - k)] = scale * (p[0] + q[0] + b);
    z[2 * (M - k) + 1] = scale * (a - (p[1] - q[1]));
  }
}
KV_ON_EVERY_PATH(unsplit_real, (const float* x, float* z, int n, const float* costab), (x, z, n, costab))

// Value of the full symmetric window at position i of the frame; the index
// into the stored rising half is kept inside it for every span.
float window_at(const FftSetup& setup, int i) {
  const int half = setup.span / 2;
  const int index = std::max(0, std::min({i, setup.span - 1 - i, half - 1}));
  return setup.window[index];
}

void analyse(const float* frame, float* spectrum, float* work, const FftSetup& setup, float mix) {
  std::fill(work, work + setup.offset, 0.0f);
  float* placed = work + setup.offset;
  for (int i = 0; i < setup.span; ++i) {
    const float w = window_at(setup, i);
    const float weight = i < setup.span - setup.hop || mix == 0.0f ? w * w : mix * w + (1.0f - mix) * w * w;
    placed[i] = weight * frame[i];
  }
  std::fill(placed + setup.span, work + setup.n, 0.0f);
  kv_fft_complex(work, spectrum, setup.n, setup.costab, setup.bitrev);
}

// Inverse transform and overlap-add of one frame; with a mix the tail is
// weighted (1 - mix) w^2 + mix w^3 instead of w^2.
void synthesise(const float* spectrum, float* accum, float* work, const FftSetup& setup, float mix) {
  kv_fft_realpack(spectrum, work, setup.n, setup.costab, setup.bitrev);
  const float* y = work + setup.offset;
  const int half = setup.span / 2, tail = std::max(0, setup.span - setup.hop);
  int i = 0;
  for (; i < std::min(half, tail); ++i) {
    const float w = window_at(setup, i);
    accum[i] += w * w * y[i];
  }
  // Spans above twice the hop add their middle with the plain window.
  for (; i < tail; ++i) accum[i] += window_at(setup, i) * y[i];
  for (; i < setup.span; ++i) {
    const float w = window_at(setup, i);
    const float weight = mix == 0.0f ? w * w : (1.0f - mix) * w * w + mix * w * w * w;
    accum[i] = weight * y[i];
  }
}

void require_half_overlap(const FftSetup& setup) {
  if (setup.span != 2 * setup.hop) std::exit(-1);
}

}  // namespace

extern "C" {

int kv_fft_alloc(FftSetup* setup, int /*hop*/, int n) {
  setup->window = nullptr;
  setup->bitrev = nullptr;
  setup->costab = nullptr;
  if (n >= 0) {
    const size_t count = static_cast<size_t>(n);
    setup->bitrev = static_cast<int32_t*>(std::malloc(count * sizeof(int32_t)));
    setup->costab = static_cast<float*>(std::calloc(5 * count / 4, sizeof(float)));
  }
  if (!setup->bitrev || !setup->costab) {
    kv_report_alloc_failure("kv_fft.cpp", __LINE__);
    kv_fft_free(setup);
    return -2;
  }
  return 0;
}

void kv_fft_free(FftSetup* setup) {
  kv_free_ptr(setup->bitrev);
  kv_free_ptr(setup->costab);
  setup->window = nullptr;
}

void kv_fft_init(FftSetup* setup, int hop, int n, int span, int init_window) {
  setup->hop = hop;
  setup->n = n;
  setup->span = span;
  setup->offset = (n - span) / 2;
  stage_table();  // made here, outside any real-time path
  if (n >= 4) {
    const float two_pi = static_cast<float>(2.0 * M_PI);
    for (int i = 0; i < 5 * (n / 4); ++i) setup->costab[i] = std::cos(static_cast<float>(i) * two_pi / n);
  }
  if (n >= 1) {
    int bits = 0;
    while ((1 << bits) < n) ++bits;
    for (int i = 0; i < n; ++i) {
      int reversed = 0;
      for (int b = 0; b < bits; ++b) reversed |= ((i >> b) & 1) << (bits - 1 - b);
      setup->bitrev[i] = reversed;
    }
  }
  if (init_window != 1) return;
  float* w = setup->window;
  const int half = span / 2;
  if (span >= 2 * hop) {
    if (span < 2) return;
    const float gain = std::sqrt(2.0f * hop / span);
    for (int i = 0; i < half; ++i) w[i] = std::sin((i + 0.5f) * static_cast<float>(M_PI) / span) * gain;
  } else {
    std::fprintf(stderr, "WARNING: CT: Untested code to initialize window span\n");
    const int rise = span - hop;
    for (int i = 0; i < half; ++i)
      w[i] = i < rise ? std::sin((i + 0.5f) * static_cast<float>(M_PI / 2) / rise) : 1.0f;
  }
  if (span > 1) {
    for (int i = 0; i < half; ++i) w[i] = std::sqrt(w[i]);
  }
}

void kv_fft_complex(const float* in, float* out, int n, const float* costab, const int32_t* bitrev) {
  load_bit_reversed(in, out, n / 2, bitrev);
  run_butterflies<false>(out, n / 2, costab, n);
  split_real(out, n, costab);
}

void kv_fft_realpack(const float* in, float* out, int n, const float* costab, const int32_t* bitrev) {
  unsplit_real(in, out, n, costab);
  reverse_in_place(out, n / 2, bitrev);
  run_butterflies<true>(out, n / 2, costab, n);
}

void kv_fft_forward_win(const float* frame, float* spectrum, float* work, FftSetup setup) {
  analyse(frame, spectrum, work, setup, 0.0f);
}

void kv_fft_forward_winmix(const float* frame, float* spectrum, float* work, float mix, FftSetup setup) {
  require_half_overlap(setup);
  analyse(frame, spectrum, work, setup, mix);
}

void kv_fft_inverse_win(const float* spectrum, float* accum, float* work, FftSetup setup) {
  synthesise(spectrum, accum, work, setup, 0.0f);
}

void kv_fft_inverse_winmix(const float* spectrum, float* accum, float* work, float mix, FftSetup setup) {
  require_half_overlap(setup);
  synthesise(spectrum, accum, work, setup, mix);
}

}  // extern "C"
