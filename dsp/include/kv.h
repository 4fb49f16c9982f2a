#pragma once
/* The kv_ signal-processing modules. */

#include "kv_biquad.h"
#include "kv_dyn.h"
#include "kv_fft.h"
#include "kv_fractdel.h"
#include "kv_gd1.h"
#include "kv_hrtf.h"
#include "kv_iir.h"
#include "kv_rirconv.h"
#include "kv_room.h"
#include "kv_vardel.h"
