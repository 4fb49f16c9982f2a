#pragma once
// A suite whose tests run once on each instruction-set path of the kernels:
// the program takes only the widest the CPU supports, so the others would
// otherwise go untested here. Paths the CPU lacks are skipped.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kv_paths_internal.h"

class OnEveryPath : public ::testing::TestWithParam<KvPath> {
 public:
  static std::string name(KvPath path) {
    switch (path) {
      case KvPath::avx512:
        return "avx512";
      case KvPath::avx2:
        return "avx2";
      case KvPath::baseline:
        break;
    }
    return "baseline";
  }

 protected:
  // What run() returns on the baseline path; the path under test is taken again afterwards.
  template <typename Run>
  static auto onBaseline(Run run) {
    kv_force_path(KvPath::baseline);
    auto result = run();
    kv_force_path(GetParam());
    return result;
  }

  void SetUp() override {
    if (!kv_force_path(GetParam())) GTEST_SKIP() << "this CPU cannot run the " << name(GetParam()) << " path";
  }
  void TearDown() override { kv_force_path(before_); }

 private:
  const KvPath before_ = kv_path();
};

#define INSTANTIATE_ON_EVERY_PATH(suite)                                                                    \
  INSTANTIATE_TEST_SUITE_P(Paths, suite, ::testing::Values(KvPath::avx512, KvPath::avx2, KvPath::baseline), \
                           [](const auto& info) { return OnEveryPath::name(info.param); })

// The bit patterns of floats, for comparing results bit for bit (NaN and -0 included).
inline std::vector<uint32_t> bitsOf(const std::vector<float>& values) {
  std::vector<uint32_t> bits(values.size());
  if (!values.empty()) std::memcpy(bits.data(), values.data(), sizeof(float) * values.size());
  return bits;
}
