#pragma once
// The panels that choose how loudspeakers are connected to the box: which
// format it renders, whether a subwoofer is used, whether the outputs form
// several rooms, and to which further outputs a channel is copied. A caller
// places a panel in a modal alert window and, when the user confirms, reads
// the choice the same way whichever panel it showed.

#include "voq_speakers.h"

class VOQLoudspeakerSetupDialog {
 public:
  virtual ~VOQLoudspeakerSetupDialog() = default;

  // Fills `format` with the choice normalised for the panel's model; nonzero
  // when the choice had to be corrected (callers take the record either way).
  virtual int getSpeakerFormat(voq_speaker_format& format) = 0;
};
