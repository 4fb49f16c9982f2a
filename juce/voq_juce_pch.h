#pragma once
// The framework's headers, compiled once per target whose sources include them
// (voq_juce_pch in cmake/VoqTargets.cmake).
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_osc/juce_osc.h>
