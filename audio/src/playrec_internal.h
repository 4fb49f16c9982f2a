#pragma once
// Shared by the playrec sources; not part of the interface.

#include "playrec.h"

namespace playrec {

// The backend every PortAudio call goes through.
const playrec_backend& backend();

// Prints "An error occurred ..." with PortAudio's text for the code.
void printError(PaError code);

}  // namespace playrec
