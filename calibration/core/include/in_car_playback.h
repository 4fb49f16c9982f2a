#pragma once
// The in-car page's own playback settings. The page plays with settings of
// its own (the signal and how it is rendered, head tracking, its volume,
// the seat, the headphone equaliser and the binaural subwoofers) and writes them into
// the project's noise settings, which playback reads and a save writes. They
// are not the user's edits: the question whether the project changed since
// it was saved leaves out each of them that still holds what the page wrote.

#include "project_state.h"

class InCarPlaybackWrites {
 public:
  // The fields the page writes together.
  enum class Group { playback, volume, seat, headphones };

  // Notes that the page wrote the group's fields, as `noise` now holds them.
  void note(Group group, const NoiseSettings& noise);
  // `live` with each field the page wrote, and that still holds what it
  // wrote, as `saved` has it.
  NoiseSettings leftOut(const NoiseSettings& live, const NoiseSettings& saved) const;
  // Forgets every write: the project was opened or saved.
  void clear();

 private:
  static constexpr int groupCount = 4;
  NoiseSettings written_{};
  bool noted_[groupCount] = {};
};
