#pragma once
// A name slot of the project (zero-terminated UTF-8, 25 bytes) as text.

#include <juce_core/juce_core.h>

#include <cstring>

#include "project_state.h"

inline juce::String nameSlotText(const char (&slot)[PROJECT_NAME_SIZE]) {
  return juce::String::fromUTF8(slot, static_cast<int>(strnlen(slot, PROJECT_NAME_SIZE)));
}
