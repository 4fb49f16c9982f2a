// Names in settings records made legal for the box.

#include <cstring>

#include "settings_file_internal.h"

namespace voq {

namespace {

// The name is read within its field, so a missing terminator does no harm.
template <size_t Size>
bool sanitize(char (&name)[Size]) {
  char text[Size + 1] = {};
  std::memcpy(text, name, strnlen(name, Size));
  voq_sanitize_name(text);
  if (std::strncmp(text, name, Size) == 0) return false;
  std::memcpy(name, text, Size);
  return true;
}

}  // namespace

bool sanitizeNames(voq_setup& setup) {
  bool changed = false;
  for (auto& name : setup.room_name) changed |= sanitize(name);
  return changed;
}

bool sanitizeNames(voq_inputs& inputs) {
  bool changed = sanitize(inputs.dlna_name);
  for (voq_input& input : inputs.inputs) changed |= sanitize(input.name);
  return changed;
}

bool sanitizeNames(voq_presets& presets) {
  bool changed = false;
  for (voq_preset& preset : presets.presets) changed |= sanitize(preset.name);
  return changed;
}

}  // namespace voq
