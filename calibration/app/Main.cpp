#include "CalibrationToolApplication.h"

START_JUCE_APPLICATION(CalibrationToolApplication)
