/*
 * Translates filter type numbers between two numberings by table lookup, with -1 for a number
 * outside the table.
 */
#include "eq_types.h"

namespace {

constexpr int32_t kDeviceType[] = {
    0,  4,  5,  2,  3,  1, 6, 7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
    19, 20, 21, 22, 23, 4, 4, 24, 25, 26, 27, 28, 29, 5,  5,  30, 31, 32,
};
constexpr int32_t kLibraryTypes = static_cast<int32_t>(sizeof kDeviceType / sizeof kDeviceType[0]);

// Not a full inverse of kDeviceType, where several types share a number: 1, 24 and 25 all become
// 4, and 4 comes back as 1.
constexpr int32_t kLibraryType[] = {0,  5,  3,  4,  1,  2,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                    17, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29, 30, 31, 34, 35, 36};
constexpr int32_t kDeviceTypes = static_cast<int32_t>(sizeof kLibraryType / sizeof kLibraryType[0]);

}  // namespace

int32_t deviceEqType(int32_t libraryType) {
  return libraryType >= 0 && libraryType < kLibraryTypes ? kDeviceType[libraryType] : -1;
}

int32_t libraryEqType(int32_t deviceType) {
  return deviceType >= 0 && deviceType < kDeviceTypes ? kLibraryType[deviceType] : -1;
}
