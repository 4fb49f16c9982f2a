#include "CALDelegate.h"

// Placeholders until the time and binaural responses are built: no curves,
// no loudspeakers counted.

void CALDelegate::computeTimePlot(float**, int* count, int*, const char**, int, float*) {
  if (count) *count = 0;
}

void CALDelegate::countLoudspeakerKinds(int* large, int* small, int* subs, int* frontLarge) {
  for (int* kind : {large, small, subs, frontLarge})
    if (kind) *kind = 0;
}

void CALDelegate::computeBinauralResponses(int) {}
void CALDelegate::prepareAuralizationResponses() {}
void CALDelegate::prepareBinauralPlayback() {}
