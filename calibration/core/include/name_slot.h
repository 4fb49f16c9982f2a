#pragma once
// The project's name slots (PROJECT_NAME_SIZE bytes): a name is stored as
// UTF-8 of at most PROJECT_NAME_SIZE - 1 bytes, cut before the character
// that does not fit, the rest of the slot zero.

#include <stddef.h>

#include <string>

#include "project_state.h"

// Stores the first `length` bytes of the text (they may hold zeros, which
// end it); true when the name had to be cut to fit the slot.
bool storeNameInSlot(char (&slot)[PROJECT_NAME_SIZE], const char* text, size_t length);

// The warning for a name cut to its slot: The name "<name>" (<where>) is
// cut to <n> characters: "<kept>". A long name is shown by its start.
std::string nameCutWarning(const std::string& name, const std::string& where,
                           const char (&slot)[PROJECT_NAME_SIZE]);
