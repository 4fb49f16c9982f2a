/*
 * Checks which live settings are put back to their saved values because the in-car page wrote
 * them. A row of the table starts from live settings equal to the saved ones, changes them, and
 * reports the page's own writes through note() with the group they belong to. leftOut() then has
 * to return the saved value for a field that still holds what the page wrote, and the live value
 * otherwise. The order matters: fields are written first and noted afterwards, since note() takes
 * the values from the live settings.
 */
#include "in_car_playback.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Group = InCarPlaybackWrites::Group;

// The page's start: stereo playback of the song, head tracking on.
void pageStarts(NoiseSettings& live, InCarPlaybackWrites& writes) {
  live.mode = noiseModeStereoPlayback;
  live.type = signalTypeWavFile;
  live.tracking = 1;
  live.rotation = 0;
  for (float& range : live.tracking_range_deg) range = 180.0f;
  // Noted only after the fields are set. The values of this moment count: a later change to one of
  // them is told apart as an edit.
  writes.note(Group::playback, live);
}

// The steps are a plain function pointer, which takes pageStarts as well as lambdas without
// captures.
struct Case {
  const char* label;
  void (*steps)(NoiseSettings& live, InCarPlaybackWrites& writes);
  bool leftOutWhole;  // what is left differs from the saved settings in nothing
};

class InCarPlaybackLeftOut : public ::testing::TestWithParam<Case> {};

// A row that expects false proves only that some byte still differs from the saved settings, not
// which field it is.
TEST_P(InCarPlaybackLeftOut, LeavesOutWhatThePageWroteAndNothingElse) {
  NoiseSettings saved{};
  // These values differ from those the steps write as the page's, so a write that is not left out
  // shows up in the comparison.
  saved.mode = noiseModeOneLoudspeaker;
  saved.type = signalTypePinkNoise;
  saved.volume_dB = -20.0f;
  saved.hp_eq_ls_dB = -6.0f;
  saved.freq_Hz = 1000.0f;
  // Live and saved start out equal, so a difference at the end can come only from the steps.
  NoiseSettings live = saved;
  InCarPlaybackWrites writes;
  GetParam().steps(live, writes);
  const NoiseSettings left = writes.leftOut(live, saved);
  // Compares the whole structure, so a change in a field that the test does not name counts too.
  EXPECT_EQ(std::memcmp(&left, &saved, sizeof saved) == 0, GetParam().leftOutWhole);
}

INSTANTIATE_TEST_SUITE_P(Table, InCarPlaybackLeftOut,
                         ::testing::Values(Case{"the page's start", pageStarts, true},
                                           Case{"the page's volume, seat, headphone equaliser and subwoofers",
                                                [](NoiseSettings& live, InCarPlaybackWrites& writes) {
                                                  live.volume_dB = -5.0f;
                                                  writes.note(Group::volume, live);
                                                  live.auralization_select = 2;
                                                  writes.note(Group::seat, live);
                                                  live.hp_eq = 1;
                                                  // Saved as -6, so leaving it out must bring back the
                                                  // saved value and not zero.
                                                  live.hp_eq_ls_dB = 3.0f;
                                                  live.binaural_sub2_Lthr_dB = -12.0f;
                                                  writes.note(Group::headphones, live);
                                                },
                                                true},
                                           Case{"the page's start, then the signal edited",
                                                [](NoiseSettings& live, InCarPlaybackWrites& writes) {
                                                  pageStarts(live, writes);
                                                  // The type is no longer the wave file that was
                                                  // noted, so it stays as an edit and differs from the
                                                  // saved pink noise.
                                                  live.type = signalTypeWhiteNoise;
                                                },
                                                false},
                                           Case{"the page's start, then the signal edited back as saved",
                                                [](NoiseSettings& live, InCarPlaybackWrites& writes) {
                                                  pageStarts(live, writes);
                                                  // Kept as an edit too, but it equals the saved type,
                                                  // and the other fields of the start are left out.
                                                  live.type = signalTypePinkNoise;
                                                },
                                                true},
                                           Case{"the page's start over an edit of a field it does not write",
                                                [](NoiseSettings& live, InCarPlaybackWrites& writes) {
                                                  // 500 Hz is set before the note, yet the playback
                                                  // group does not cover the frequency, so it stays
                                                  // against the saved 1000 Hz.
                                                  live.freq_Hz = 500.0f;
                                                  pageStarts(live, writes);
                                                },
                                                false},
                                           Case{"the volume changed by someone else than the page",
                                                [](NoiseSettings& live, InCarPlaybackWrites& writes) {
                                                  pageStarts(live, writes);
                                                  // No note for the volume group follows, so -5 dB is
                                                  // not taken for the page's write.
                                                  live.volume_dB = -5.0f;
                                                },
                                                false},
                                           Case{"the page's start, forgotten by an opening",
                                                [](NoiseSettings& live, InCarPlaybackWrites& writes) {
                                                  pageStarts(live, writes);
                                                  // With the notes gone, the values of the start count
                                                  // as ordinary live settings and remain.
                                                  writes.clear();
                                                },
                                                false}),
                         [](const auto& info) { return "row" + std::to_string(info.index); });

}  // namespace
