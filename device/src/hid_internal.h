#pragma once
// Helpers the request primitives and the mode switch share.

#include "voq_hid.h"

// Clears the report and sets command and index for an application request.
void voq_hid_prepare(voq_hid* hid, uint16_t address, bool write);

// The reply (of `length` bytes) echoes command and index exactly.
bool voq_hid_echo_ok(const voq_hid* hid, int length);
