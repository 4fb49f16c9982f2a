#pragma once
// Helpers the request primitives and the mode switch share.

#include "voq_hid.h"

// Clears the report and sets command and index for an application request.
void voq_hid_prepare(voq_hid* hid, uint16_t address, bool write);

// Sends the prepared report and checks that the reply echoes command and
// index exactly; the reply's length, VOQ_HID_IO or VOQ_HID_BAD_REPLY.
int voq_hid_exchange(voq_hid* hid);
