/*
 * Tells whether two projects agree in every byte from the dsp member to the end of the struct,
 * padding included.
 */
#include "project_state.h"

#include <cstddef>
#include <cstring>

bool projectsEqualFromDspParams(const ProjectState& a, const ProjectState& b) {
  constexpr size_t start = offsetof(ProjectState, dsp);
  const auto* bytesA = reinterpret_cast<const unsigned char*>(&a);
  const auto* bytesB = reinterpret_cast<const unsigned char*>(&b);
  return std::memcmp(bytesA + start, bytesB + start, sizeof(ProjectState) - start) == 0;
}
