#pragma once
// Helpers for the playrec tests.

#include <new>
#include <vector>

#include "playrec.h"

namespace playrec_test {

// Frees the main state's buffers and zeroes it as playrec_init leaves it.
inline PlayrecState& freshMainState() {
  PlayrecState* s = playrec_main_state();
  playrec_free_buffers(s);
  new (s) PlayrecState();
  s->input_device = -1;
  s->output_device = -1;
  s->callback = playrec_callback;
  return *s;
}

// Distinct, exactly representable samples: 1, 2, 3, ... scaled down.
inline std::vector<float> ramp(int64_t frames, int channels) {
  std::vector<float> v(static_cast<size_t>(frames * channels));
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i + 1) / 1048576.0f;
  return v;
}

}  // namespace playrec_test
