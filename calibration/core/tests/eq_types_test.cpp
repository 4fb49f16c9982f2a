#include <gtest/gtest.h>

#include "eq_types.h"

namespace {

// The box has no Linkwitz-Riley 24 dB/oct types and no code beyond 32.
TEST(EqTypes, LibraryTypesTheBoxLacksBecomeItsTwelveDbPasses) {
  const struct {
    int32_t library, device;
  } rows[] = {{0, 0}, {1, 4}, {2, 5}, {5, 1}, {23, 23}, {24, 4}, {25, 4}, {26, 24},
              {31, 29}, {32, 5}, {33, 5}, {34, 30}, {36, 32}, {-1, -1}, {37, -1}};
  for (const auto& row : rows) EXPECT_EQ(deviceEqType(row.library), row.device) << row.library;
}

TEST(EqTypes, PassTypesAreTheLowAndHighPasses) {
  for (int32_t type : {1, 2, 18, 24, 33, 34}) EXPECT_TRUE(isPassEqType(type)) << type;
  for (int32_t type : {0, 3, 17, 35, 36, -1}) EXPECT_FALSE(isPassEqType(type)) << type;
}

}  // namespace
