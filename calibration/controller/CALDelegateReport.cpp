/*
 * Formats one report line of the live project into a static buffer, which the next call
 * overwrites; failure gives null.
 */
#include "CALDelegate.h"
#include "CALProgramState.h"
#include "report.h"

const char* CALDelegate::formatEqLine(int channel, int cell, bool withLinks, bool padded) {
  static char line[REPORT_LINE_SIZE];
  return ::formatEqLine(programState().live, channel, cell, withLinks, padded, line, sizeof line) ? line
                                                                                                  : nullptr;
}
