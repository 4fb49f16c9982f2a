#include "eq_types.h"

#include <gtest/gtest.h>

namespace {

// The box has no Linkwitz-Riley 24 dB/oct types and no code beyond 32.
TEST(EqTypes, LibraryTypesTheBoxLacksBecomeItsTwelveDbPasses) {
  const struct {
    int32_t library, device;
  } rows[] = {{0, 0},   {1, 4},  {2, 5},  {5, 1},   {23, 23}, {24, 4},  {25, 4}, {26, 24},
              {31, 29}, {32, 5}, {33, 5}, {34, 30}, {36, 32}, {-1, -1}, {37, -1}};
  for (const auto& row : rows) EXPECT_EQ(deviceEqType(row.library), row.device) << row.library;
}

}  // namespace
