#pragma once
// The framework's headers, compiled once for every source of the program and
// its tests.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_osc/juce_osc.h>
