#pragma once
/* The caller's parameters in coded integer form (amounts 0 to 255, centre
 * 128, quantised room values), and their conversion into the engine
 * parameter record. */

#include "engine_params_internal.h"
#include "m2n.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { M2N_CODED_DISABLED = 0x1, M2N_CODED_STEREO_UPMIX = 0x40, M2N_CODED_REAR_EMPHASIS = 0x400 };

typedef struct M2nCodedParams {
  int flags;                                                             /* M2N_CODED_* */
  int center, depth, immersion, immersion_high, immersion_size, clarity; /* 0 to 255 */
  int balance;                                                           /* always 128 */
  int clarity_amount;                                                    /* always 255 */
  int input_trim;                                                        /* always 128 */
  int center_trim;                                                       /* always 128 */
  int room_model;                                                        /* 1: the tables below apply */
  int er_units[M2N_ROOM_BANDS];                                          /* 5 ms */
  int late_units[M2N_ROOM_BANDS];                                        /* -0.1 dB */
  int rt60_units[M2N_ROOM_BANDS];                                        /* 50 ms */
} M2nCodedParams;

/* Amounts are truncated (0.5 gives 127); values outside 0 to 1, and values
 * that are not numbers, are clamped (a not-a-number gives 0). */
void m2n_code_params(const M2nParams* params, M2nCodedParams* coded);

/* Writes the fields the coded record sets into the engine parameters. */
void m2n_apply_coded(const M2nCodedParams* coded, M2nEngineParams* params);

#ifdef __cplusplus
}
#endif
