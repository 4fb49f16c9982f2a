#include "CALDelegate.h"

// Placeholders until test signals are built: nothing starts.

bool CALDelegate::startNoise() { return false; }

int CALDelegate::testSignalCallback(const void*, void*, unsigned long, const PaStreamCallbackTimeInfo*,
                                    PaStreamCallbackFlags, void*) {
  return paContinue;
}
