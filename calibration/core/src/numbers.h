#pragma once
// Conversions of numbers from files and for files that stay defined for
// every value: out-of-range values are held to the target's range.

#include <cstdint>

namespace projectfile {

// A double narrowed to float; beyond the float range the largest float of
// that sign. NaN stays NaN.
float narrowToFloat(double x);

// A real as a whole number: truncated toward zero, or rounded to the
// nearest (halves away from zero); held to the int32 range, 0 for NaN.
int32_t truncatedToInt(float x);
int32_t roundedToInt(float x);

}  // namespace projectfile
