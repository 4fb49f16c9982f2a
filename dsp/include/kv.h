#pragma once
/* The kv_ signal-processing modules. */

#include "kv_biquad.h"
