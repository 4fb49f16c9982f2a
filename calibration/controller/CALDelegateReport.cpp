#include "CALDelegate.h"

// Placeholder until the text report is built.

const char* CALDelegate::formatEqLine(int, int, bool, bool) { return nullptr; }
