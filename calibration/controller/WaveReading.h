#pragma once
// Reading the WAVE files the user or the system hands the program (the
// Testing tab's input, the songs, the road noise, a project's measurement
// pair) behind the progress window "Reading Wav File..." with its Cancel
// button: the reading runs on the window's thread, stops soon after the
// user cancels, and shows its progress; what became of a read is told to
// the user here.

#include <juce_core/juce_core.h>

#include <functional>

#include "wave_read.h"

namespace wavereading {

// Runs read on the progress window's thread, with hooks that stop it when
// the user cancels and show its progress.
void readBehindProgressWindow(const std::function<void(const WavReadHooks& hooks)>& read);

// Reads a file the program plays (the WAVE input, the road noise) whole
// behind the window: refused unless playableWavRefusal takes its format at
// the project's rate, cut to what maxBytes holds. Its result is
// WAV_READ_STOPPED when the user cancelled.
WaveRead readPlayedWave(const juce::File& file, size_t maxBytes, float projectRate_Hz);

// Tells the user what became of a read that was not stopped, and returns
// whether its samples were taken: a refused file gets the alert "Error while
// loading the file." with why, a format the use refuses "Error while loading
// the file:" with the use's words, and a cut file a word on what was kept
// (maxBytes is the request's).
bool tellWaveRead(const juce::File& file, const WaveRead& read, size_t maxBytes);

}  // namespace wavereading
