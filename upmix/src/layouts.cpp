/*
 * Constant tables of loudspeaker orders, channel counts and downmix rules, together with the frame
 * size calculation. The order and count tables share one layout index, so a layout added to one
 * must take the same place in the others. Rules refer to speaker codes rather than channel
 * positions, which keeps them independent of any layout's order.
 */
#include <cmath>

#include "layouts_internal.h"

#define X M2N_SPK_NONE

// clang-format off
const int kM2nInputFormats[M2N_LAYOUT_COUNT][M2N_LAYOUT_MAX_CHANNELS] = {
  {0, 2, X, X, X, X, X, X, X, X, X, X, X, X, X, X},             /* 2.0 */
  {0, 2, 6, 7, X, X, X, X, X, X, X, X, X, X, X, X},             /* 4.0 */
  {0, 2, 1, X, X, X, X, X, X, X, X, X, X, X, X, X},             /* 3.0 */
  {0, 2, 1, 3, 6, 7, X, X, X, X, X, X, X, X, X, X},             /* 5.1 */
  {0, 2, 1, 3, 6, 7, 8, 9, X, X, X, X, X, X, X, X},             /* 7.1 */
  {0, 2, 1, 3, 6, 7, 15, 16, X, X, X, X, X, X, X, X},           /* 5.1.2 */
  {0, 2, 1, 3, 6, 7, 15, 16, 19, 20, X, X, X, X, X, X},         /* 5.1.4 */
  {0, 2, 1, 3, 6, 7, 8, 9, 15, 16, X, X, X, X, X, X},           /* 7.1.2 */
  {0, 2, 1, 3, 6, 7, 8, 9, 15, 16, 19, 20, X, X, X, X},         /* 7.1.4 */
  {0, 2, 1, 3, 6, 7, 8, 9, 15, 16, 17, 18, 19, 20, X, X},       /* 7.1.6 */
  {0, 2, 1, 3, 6, 7, 8, 9, 4, 5, X, X, X, X, X, X},             /* 9.1 */
  {0, 2, 1, 3, 6, 7, 8, 9, 4, 5, 15, 16, X, X, X, X},           /* 9.1.2 */
  {0, 2, 1, 3, 6, 7, 8, 9, 4, 5, 15, 16, 19, 20, X, X},         /* 9.1.4 */
  {0, 2, 1, 3, 6, 7, 8, 9, 4, 5, 15, 16, 17, 18, 19, 20},       /* 9.1.6 */
};

/* The 4.0 and 5.1.2 outputs keep the positions of the missing centre/LFE or
 * rear pair; 5.1.4 and 7.1.4 place their top pair in the middle. */
const int kM2nOutputFormats[M2N_LAYOUT_COUNT][M2N_LAYOUT_MAX_CHANNELS] = {
  {0, 2, X, X, X, X, X, X, X, X, X, X, X, X, X, X},             /* 2.0 */
  {0, 2, X, X, 6, 7, X, X, X, X, X, X, X, X, X, X},             /* 4.0 */
  {0, 2, 1, X, X, X, X, X, X, X, X, X, X, X, X, X},             /* 3.0 */
  {0, 2, 1, 3, 6, 7, X, X, X, X, X, X, X, X, X, X},             /* 5.1 */
  {0, 2, 1, 3, 6, 7, 8, 9, X, X, X, X, X, X, X, X},             /* 7.1 */
  {0, 2, 1, 3, 6, 7, X, X, 15, 16, X, X, X, X, X, X},           /* 5.1.2 */
  {0, 2, 1, 3, 6, 7, X, X, 15, 16, 17, 18, X, X, X, X},         /* 5.1.4 */
  {0, 2, 1, 3, 6, 7, 8, 9, 15, 16, X, X, X, X, X, X},           /* 7.1.2 */
  {0, 2, 1, 3, 6, 7, 8, 9, 15, 16, 17, 18, X, X, X, X},         /* 7.1.4 */
  {0, 2, 1, 3, 6, 7, 8, 9, 15, 16, 17, 18, 19, 20, X, X},       /* 7.1.6 */
  {0, 2, 1, 3, 6, 7, 8, 9, 4, 5, X, X, X, X, X, X},             /* 9.1 */
  {0, 2, 1, 3, 6, 7, 8, 9, 4, 5, 15, 16, X, X, X, X},           /* 9.1.2 */
  {0, 2, 1, 3, 6, 7, 8, 9, 4, 5, 15, 16, 19, 20, X, X},         /* 9.1.4 */
  {0, 2, 1, 3, 6, 7, 8, 9, 4, 5, 15, 16, 17, 18, 19, 20},       /* 9.1.6 */
};

// Input rows have no inner gaps, so each count equals the number of loudspeakers.
const int kM2nInputChannels[M2N_LAYOUT_COUNT] = {2, 4, 3, 6, 8, 8, 10, 10, 12, 14, 10, 12, 14, 16};
// Inner gaps count here: 4.0 has four loudspeakers but spans 6 channels, and 5.1.2 spans 10 for
// its eight.
const int kM2nOutputChannels[M2N_LAYOUT_COUNT] = {2, 6, 3, 6, 8, 10, 12, 10, 12, 14, 10, 12, 14, 16};

// Order within a group matters: code 8 lists 6 at 0 dB, then 4 and finally 0 at -3 dB. Each group
// ends in a rule whose first target is 0 or 2, codes found in every output row, so a target always
// exists. Codes 0 and 2 need no rules for the same reason.
const M2nDownmixRule kM2nDownmix[] = {
  {1, 0, 2, -3},
  {6, 4, X, -3}, {6, 0, X, -3},
  {7, 5, X, -3}, {7, 2, X, -3},
  {8, 6, X, 0}, {8, 4, X, -3}, {8, 0, X, -3},
  {9, 7, X, 0}, {9, 5, X, -3}, {9, 2, X, -3},
  {3, 0, 2, -3},
  {15, 0, X, -3},
  {16, 2, X, -3},
  {17, 0, 6, -3},
  {18, 2, 7, -3},
  {19, 6, X, -3}, {19, 0, X, -3},
  {20, 7, X, -3}, {20, 2, X, -3},
  {4, 0, 6, -3},
  {5, 2, 7, -3},
  {X, X, X, X},
};
// clang-format on

#undef X

int m2n_block_size(float fs) {
  // The negated test also rejects NaN, which fails both comparisons.
  if (!(fs >= 100.0f && fs < 1.0e6f)) return 0;
  const double samples = static_cast<double>(fs) * 10.0 * 0.001;
  // At 100 Hz the time is one sample, so the shift is 0 and never negative; just under 1 MHz it
  // reaches 14, giving 16384.
  return 1 << static_cast<int>(std::ceil(std::log2(samples)));
}
