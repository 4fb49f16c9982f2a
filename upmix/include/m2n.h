#pragma once
/* m2n: the block-based M-to-N channel upmix engine.
 *
 * Every function of the library returns one of these result codes (or has no
 * result). Stages pass their own negative codes on unchanged. */

#ifdef __cplusplus
extern "C" {
#endif

enum m2n_result {
  M2N_OK = 0,
  M2N_FAILED = -1,         /* generic failure, or a stage refused to set up */
  M2N_NO_MEMORY = -2,      /* an allocation failed */
  M2N_BAD_PARAMETER = -3,  /* a count, length or size out of range */
  M2N_TOO_LARGE = -4,      /* a table or buffer would exceed its capacity */
  M2N_BAD_SAMPLE_RATE = -7 /* sample rate outside what the stage supports */
};

#ifdef __cplusplus
}
#endif
