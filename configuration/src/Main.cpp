#include "VOQControllerApplication.h"

START_JUCE_APPLICATION(VOQControllerApplication)
