#pragma once
// Equaliser types of the mixer record (the calibration library's codes
// 0..36) and of the box (codes 0..32).

#include <stdint.h>

// The box's type for a library type; the box has no Linkwitz-Riley
// 24 dB/oct types and takes two 12 dB/oct sections for them (library 24
// and 25 become low-pass 4, 32 and 33 high-pass 5). -1 outside 0..36.
int32_t deviceEqType(int32_t libraryType);

// The library's type for a box type (0..32); -1 for any other number. Box
// types 4 and 5 are the 12 dB/oct passes, library 1 and 2.
int32_t libraryEqType(int32_t deviceType);
