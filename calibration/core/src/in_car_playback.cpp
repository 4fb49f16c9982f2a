/*
 * Remembers the settings that playback wrote, so that a comparison with the saved settings can
 * disregard them. note() copies the fields of one group and marks the group; leftOut() then puts
 * the saved value in place of each noted field that still holds what was written. Both walk the
 * same field list, so a field added to a group there is covered by both.
 */
#include "in_car_playback.h"

#include <cstring>
#include <initializer_list>

namespace {

using Group = InCarPlaybackWrites::Group;

// Calls visit(&NoiseSettings::field) for each field of the group.
template <typename Visit>
void forEachField(Group group, Visit&& visit) {
  using N = NoiseSettings;
  // binaural_sub_on belongs to two groups but has one place in written_, so the group noted last
  // decides its value.
  switch (group) {
    case Group::playback:
      visit(&N::mode);
      visit(&N::type);
      visit(&N::tracking);
      visit(&N::rotation);
      visit(&N::save_binaural);
      visit(&N::binaural_sub_on);
      visit(&N::tracking_range_deg);
      return;
    case Group::volume:
      visit(&N::volume_dB);
      return;
    case Group::seat:
      visit(&N::auralization_select);
      return;
    case Group::headphones:
      visit(&N::hp_eq);
      visit(&N::hp_eq_ls_Hz);
      visit(&N::hp_eq_ls_dB);
      visit(&N::hp_eq_hs_Hz);
      visit(&N::hp_eq_hs_dB);
      visit(&N::reference);
      visit(&N::reference_gain_dB);
      visit(&N::binaural_sub_on);
      visit(&N::binaural_sub_dB);
      visit(&N::binaural_sub_ms);
      visit(&N::binaural_sub_ext_dB);
      visit(&N::binaural_sub_Hz);
      visit(&N::binaural_sub_Cthr_dB);
      visit(&N::binaural_sub_Cratio);
      visit(&N::binaural_sub_Lthr_dB);
      visit(&N::binaural_sub2_on);
      visit(&N::binaural_sub2_dB);
      visit(&N::binaural_sub2_ms);
      visit(&N::binaural_sub2_ext_dB);
      visit(&N::binaural_sub2_Hz);
      visit(&N::binaural_sub2_Cthr_dB);
      visit(&N::binaural_sub2_Cratio);
      visit(&N::binaural_sub2_Lthr_dB);
      return;
  }
}

}  // namespace

void InCarPlaybackWrites::note(Group group, const NoiseSettings& noise) {
  forEachField(group,
               [&](auto field) { std::memcpy(&(written_.*field), &(noise.*field), sizeof(noise.*field)); });
  noted_[static_cast<int>(group)] = true;
}

// Compared byte for byte, as the quit comparison compares its records.
NoiseSettings InCarPlaybackWrites::leftOut(const NoiseSettings& live, const NoiseSettings& saved) const {
  // Starts from the live values, so a field changed since it was noted still shows as a
  // difference. With -20 noted and -35 saved, a live -20 becomes -35, while a live -10 stays.
  NoiseSettings result = live;
  for (const Group group : {Group::playback, Group::volume, Group::seat, Group::headphones}) {
    if (!noted_[static_cast<int>(group)]) continue;
    forEachField(group, [&](auto field) {
      if (std::memcmp(&(live.*field), &(written_.*field), sizeof(live.*field)) == 0)
        std::memcpy(&(result.*field), &(saved.*field), sizeof(live.*field));
    });
  }
  return result;
}

void InCarPlaybackWrites::clear() {
  // Resetting the marks is enough, since leftOut() skips the written values of groups that are not
  // noted.
  for (bool& noted : noted_) noted = false;
}
