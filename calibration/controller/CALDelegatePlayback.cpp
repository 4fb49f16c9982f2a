#include "CALDelegate.h"

// Placeholders until the test-signal settings, the sound-device choice and
// buffer playback are built: nothing plays or changes.

void CALDelegate::stopNoise(bool) {}
void CALDelegate::setNoiseSettings(NoiseSettings&) {}
void CALDelegate::startBufferPlayback() {}
void CALDelegate::stopBufferPlayback() {}

int CALDelegate::bufferPlaybackCallback(const void*, void*, unsigned long, const PaStreamCallbackTimeInfo*,
                                        PaStreamCallbackFlags, void*) {
  return paContinue;
}

bool CALDelegate::chooseAudioFile() { return false; }
void CALDelegate::selectSoundDevices(MeasurementSettings&) {}
void CALDelegate::setHeadOrientation(float, float, float) {}
