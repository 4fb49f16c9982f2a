#include "eq_types.h"

#include <gtest/gtest.h>

#include "cal.h"
#include "voq_records.h"

namespace {

// The box has no Linkwitz-Riley 24 dB/oct types and no code beyond 32.
TEST(EqTypes, LibraryTypesTheBoxLacksBecomeItsTwelveDbPasses) {
  const struct {
    int32_t library, device;
  } rows[] = {{0, 0},   {1, 4},  {2, 5},  {5, 1},   {23, 23}, {24, 4},  {25, 4}, {26, 24},
              {31, 29}, {32, 5}, {33, 5}, {34, 30}, {36, 32}, {-1, -1}, {37, -1}};
  for (const auto& row : rows) EXPECT_EQ(deviceEqType(row.library), row.device) << row.library;
}

// The library's names of the types a box type comes back as, from the
// device type names of the box (OFF, BELL, LOW SHELVING, ... HS_Q).
TEST(EqTypes, EachBoxTypeReadsAsTheLibraryTypeOfTheSameFilter) {
  const struct {
    int32_t device;
    const char* library;
  } cases[] = {{0, "Off"},
               {1, "Bell"},
               {2, "Low Shelving (12dB/oct)"},
               {3, "High Shelving (12dB/oct)"},
               {4, "Low Pass (12dB/oct)"},
               {5, "High Pass (12dB/oct)"},
               {6, "All Pass 2 (invert band)"},
               {7, "All Pass 1 (invert high)"},
               {8, "Low Shelving (6dB/oct)"},
               {11, "Low Shelving (24dB/oct)"},
               {12, "Low Shelving (24dB/oct) B"},
               {19, "Low Pass Lw-R (12dB/oct)"},
               {23, "Low Pass (24dB/oct) B"},
               {24, "High Pass (6dB/oct)"},
               {25, "High Pass Lw-R (12dB/oct)"},
               {29, "High Pass (24dB/oct) B"},
               {30, "High Pass with Q (12dB/oct)"},
               {31, "Low Shelving with Q (12dB/oct)"},
               {32, "High Shelving with Q (12dB/oct)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    const int32_t type = libraryEqType(c.device);
    ASSERT_GE(type, 0);
    ASSERT_LE(type, CAL_EQ_TYPE_MAX);
    EXPECT_STREQ(kCalEqTypeNames[type], c.library);
  }
}

// Reading gives back what a send of the same cell gave the box; library
// types the box lacks come back as the 12 dB/oct passes it holds instead.
TEST(EqTypes, ReadingUndoesSending) {
  for (int32_t device = 0; device < VOQ_EQ_TYPES; ++device)
    EXPECT_EQ(deviceEqType(libraryEqType(device)), device) << device;
  for (int32_t library = 0; library <= CAL_EQ_TYPE_MAX; ++library) {
    const int32_t expected = library == 24 || library == 25   ? 1
                             : library == 32 || library == 33 ? 2
                                                              : library;
    EXPECT_EQ(libraryEqType(deviceEqType(library)), expected) << library;
  }
  for (const int32_t outside : {-1, 33, 255}) EXPECT_EQ(libraryEqType(outside), -1);
}

}  // namespace
