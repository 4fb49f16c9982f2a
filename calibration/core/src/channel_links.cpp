/*
 * Keeps linked mixer channels moving together and edits the links themselves. A link row holds one
 * number per channel: channels with the same positive number form a group, and zero or less means
 * unlinked. The strip functions change one channel and carry the change to the rest of its group
 * in the active row. A click on a channel name goes through applyNameClick, which toggles or solos
 * the channel, or builds a LinkMenu, lets the caller choose and applies the choice to the row.
 */
#include "channel_links.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDelayCurveExponent = 3.5f;

int heldChannels(int channels) { return std::clamp(channels, 0, static_cast<int>(PROJECT_MAX_SPEAKERS)); }

bool isChannel(int channel, int channels) { return channel >= 0 && channel < heldChannels(channels); }

int positiveGroup(int32_t number) { return number > 0 ? number : 0; }

// Modes count from 1 and rows from 0, so mode 1 uses row 0. Modes without a row give nullptr,
// which makes each channel count as unlinked.
const int32_t* activeRow(const MainSettings& main) {
  const int mode = main.spk_auto_link_on;
  if (mode < 1 || mode > LINK_MODE_LAST_PRESET) return nullptr;
  return main.spk_auto_link[mode - 1];
}

// Calls visit(j) for every other channel of the channel's active group.
template <typename Visit>
void forLinkedChannels(const MainSettings& main, int channels, int channel, Visit visit) {
  const int group = isChannel(channel, channels) ? activeLinkGroup(main, channel) : 0;
  if (group == 0) return;
  // Cannot be null here, because a non-zero group was read from this same row.
  const int32_t* row = activeRow(main);
  for (int j = 0; j < heldChannels(channels); ++j)
    if (j != channel && row[j] == group) visit(j);
}

// The smallest positive number no channel of the row holds.
int32_t newLinkGroup(const int32_t* row, int channels) {
  // Ends by itself, as n channels can hold at most n different numbers. A row of {1, 1, 3, 0}
  // gives 2.
  for (int32_t k = 1;; ++k)
    if (std::none_of(row, row + heldChannels(channels), [k](int32_t g) { return g == k; })) return k;
}

// Zero and negative numbers both mean unlinked, so `unlinkedToo` catches them whatever `from` is.
void setGroup(int32_t* row, int channels, int32_t from, int32_t to, bool unlinkedToo) {
  for (int j = 0; j < heldChannels(channels); ++j)
    if (row[j] == from || (unlinkedToo && row[j] <= 0)) row[j] = to;
}

}  // namespace

int activeLinkGroup(const MainSettings& main, int channel) {
  const int32_t* row = activeRow(main);
  if (row == nullptr || channel < 0 || channel >= PROJECT_MAX_SPEAKERS) return 0;
  return positiveGroup(row[channel]);
}

void applyStripGain(DspParams& dsp, const MainSettings& main, int channels, int channel, float sliderDb) {
  if (!isChannel(channel, channels)) return;
  // Must be read before the write below, or the change passed to the group would be lost.
  const float old = dsp.gain_trim[channel];
  const bool mute = sliderDb <= kStripGainMinDb;
  dsp.gain_trim[channel] = mute ? kMutedGainDb : sliderDb;
  // From a muted channel the change counts from the mute position, not from
  // -120 dB: its linked channels must not jump by some 100 dB.
  const float change = sliderDb - std::max(old, kStripGainMinDb);
  // Linked channels keep their offset: moving this one from -10 to -4 dB takes a partner from -20
  // to -14 dB. Muting mutes the whole group, and a muted partner takes the slider's value, having
  // no useful offset. A partner stopped at a limit loses its old offset for later moves.
  forLinkedChannels(main, channels, channel, [&](int j) {
    float& gain = dsp.gain_trim[j];
    if (mute)
      gain = kMutedGainDb;
    else if (gain < kMutedBelowDb)
      gain = sliderDb;
    else
      gain = std::min(std::max(gain + change, kStripGainMinDb), kStripGainMaxDb);
  });
}

void applyStripDelay(DspParams& dsp, const MainSettings& main, int channels, int channel, float delayMs) {
  if (!isChannel(channel, channels)) return;
  // Taken before the trim is overwritten, since partners move by the difference and not to the
  // same delay.
  const float change = delayMs - dsp.delay_trim[channel];
  dsp.delay_trim[channel] = delayMs;
  forLinkedChannels(main, channels, channel, [&](int j) {
    dsp.delay_trim[j] = std::min(std::max(dsp.delay_trim[j] + change, kStripDelayMinMs), kStripDelayMaxMs);
  });
}

void applyStripPolarity(DspParams& dsp, const MainSettings& main, int channels, int channel, bool inverted) {
  if (!isChannel(channel, channels)) return;
  const int32_t now = inverted ? 1 : 0;
  const bool changed = dsp.polarity[channel] != now;
  dsp.polarity[channel] = now;
  // Partners are flipped, not set, so that a pair with opposite polarity stays opposite. Without
  // this return, setting the same value again would flip them.
  if (!changed) return;
  forLinkedChannels(main, channels, channel, [&](int j) { dsp.polarity[j] = dsp.polarity[j] != 0 ? 0 : 1; });
}

// ==== Curved delay drag ====

float curvedDelayMs(float anchorMs, float rawMs) {
  const bool below = rawMs < anchorMs;
  const float span = below ? anchorMs - kStripDelayMinMs : kStripDelayMaxMs - anchorMs;
  // With the anchor at the end of the range there is nowhere to travel, and the division below
  // would fail.
  if (span == 0.0f) return anchorMs;
  // Small moves are made finer while the end of the range stays reachable. With a 40 ms span, a
  // raw move of 20 ms gives 0.5^3.5 * 40, about 3.5 ms, and one of 40 ms gives 40 ms.
  const float travel = std::pow(std::fabs(rawMs - anchorMs) / span, kDelayCurveExponent) * span;
  return below ? anchorMs - travel : anchorMs + travel;
}

float DelayGesture::valueChanged(float currentDelayMs, float rawMs) {
  // Fixed on the first step, because the current delay follows the drag and would shift the curve
  // under it.
  if (changes_ == 0) anchorMs_ = currentDelayMs;
  lastRawMs_ = rawMs;
  ++changes_;
  return curvedDelayMs(anchorMs_, rawMs);
}

std::optional<float> DelayGesture::ended(float sliderMs) {
  const int changes = changes_;
  // Lets the next valueChanged start a new gesture with its own anchor.
  changes_ = 0;
  if (changes == 0) return std::nullopt;
  // Fewer than three steps are a click on the track or a typed value.
  return changes < 3 ? lastRawMs_ : sliderMs;
}

// ==== Link menu ====

void dissolveSingleLinkMembers(int32_t* row, int channels) {
  const int n = heldChannels(channels);
  for (int i = 0; i < n; ++i) {
    if (row[i] <= 0) continue;
    // The cleared number had no other holder, so clearing it during the scan does not affect later
    // channels.
    if (std::count(row, row + n, row[i]) == 1) row[i] = 0;
  }
}

// With row {1, 1, 0, 2} and channel 0, channels 0 and 1 get leave entries, channel 2 a join entry
// and channel 3 an other-group entry.
LinkMenu linkMenuFor(const int32_t* row, int channels, int channel) {
  LinkMenu menu{};
  const int n = heldChannels(channels);
  menu.channels = n;
  if (!isChannel(channel, n)) return menu;
  const int group = positiveGroup(row[channel]);
  int sameGroup = 0, linked = 0;
  for (int i = 0; i < n; ++i) {
    if (i == channel) continue;
    linked += row[i] > 0 ? 1 : 0;
    sameGroup += group > 0 && row[i] == group ? 1 : 0;
  }
  for (int i = 0; i < n; ++i) {
    LinkMenuItem& item = menu.channel[i];
    if (i == channel)
      item = sameGroup > 0 ? LinkMenuItem{LINK_MENU_LEAVE + i, true, true}
                           : LinkMenuItem{LINK_MENU_OTHER_GROUP + i, false, true};
    else if (row[i] <= 0)
      item = {LINK_MENU_JOIN + i, true, false};
    else if (row[i] == group)
      item = {LINK_MENU_LEAVE + i, true, true};
    else
      item = {LINK_MENU_OTHER_GROUP + i, false, false};
  }
  menu.unlinkGroup = sameGroup > 0;
  menu.unlinkAll = linked > 0;
  // Both counts leave out the channel itself, so n - 1 means that no other channel remains to be
  // linked.
  menu.linkUnlinked = linked < n - 1;
  menu.linkAll = sameGroup < n - 1;
  return menu;
}

namespace {

// An id found in no entry or command gives false, so an unknown choice does nothing.
bool isEnabledChoice(const LinkMenu& menu, int id) {
  for (int i = 0; i < menu.channels; ++i)
    if (menu.channel[i].id == id) return menu.channel[i].enabled;
  switch (id) {
    case LINK_MENU_UNLINK_GROUP:
      return menu.unlinkGroup;
    case LINK_MENU_UNLINK_ALL:
      return menu.unlinkAll;
    case LINK_MENU_LINK_UNLINKED:
      return menu.linkUnlinked;
    case LINK_MENU_LINK_ALL:
      return menu.linkAll;
    default:
      return false;
  }
}

}  // namespace

// The menu is built again from the row, so a choice that no longer fits it is ignored.
void performLinkMenuChoice(int32_t* row, int channels, int channel, int id) {
  const int n = heldChannels(channels);
  if (!isChannel(channel, n) || !isEnabledChoice(linkMenuFor(row, n, channel), id)) return;
  const int32_t group = positiveGroup(row[channel]);
  if (id >= LINK_MENU_JOIN && id < LINK_MENU_JOIN + n) {
    const int32_t k = group != 0 ? group : newLinkGroup(row, n);
    // In {0, 0, 1, 1}, channel 0 joining channel 1 gives {2, 2, 1, 1}.
    row[channel] = row[id - LINK_MENU_JOIN] = k;
  } else if (id >= LINK_MENU_LEAVE && id < LINK_MENU_LEAVE + n) {
    row[id - LINK_MENU_LEAVE] = 0;
  } else if (id == LINK_MENU_UNLINK_GROUP) {
    setGroup(row, n, group, 0, false);
  } else if (id == LINK_MENU_UNLINK_ALL) {
    std::fill(row, row + n, 0);
  } else if (id == LINK_MENU_LINK_UNLINKED) {
    // An unlinked channel is itself swept into the new group.
    setGroup(row, n, 0, group != 0 ? group : newLinkGroup(row, n), true);
  } else if (id == LINK_MENU_LINK_ALL) {
    std::fill(row, row + n, 1);
  }
  // Leaving a pair strands the partner: {1, 1, 0} becomes {0, 1, 0}, and this clears it to {0, 0,
  // 0}.
  dissolveSingleLinkMembers(row, n);
}

// Returns whether the mode takes clicks on this channel, not whether anything changed.
bool applyNameClick(MainSettings& main, int channels, int channel,
                    const std::function<int(const LinkMenu&)>& choose) {
  const int mode = main.spk_auto_link_on;
  if (mode < 1 || mode > LINK_MODE_SOLO || channel < 0 || channel >= PROJECT_MAX_SPEAKERS) return false;
  const uint64_t bit = uint64_t{1} << channel;
  if (mode == LINK_MODE_ON_OFF) {
    main.spk_include ^= bit;
  } else if (mode == LINK_MODE_SOLO) {
    main.spk_include = bit;
  } else {
    int32_t* row = main.spk_auto_link[mode - 1];
    // Done before the menu is built, so that a lone member is offered as unlinked.
    dissolveSingleLinkMembers(row, channels);
    performLinkMenuChoice(row, channels, channel, choose(linkMenuFor(row, channels, channel)));
  }
  return true;
}

// ==== Colours ====

uint32_t stripLabelColour(const MainSettings& main, int channel) {
  static constexpr uint32_t palette[16] = {
      0xffffffff, 0xffff0000, 0xff00ff00, 0xff0000ff, 0xff00ffff, 0xffff00ff, 0xffffff00, 0xffff7f7f,
      0xff7fff7f, 0xff7f7fff, 0xff007f7f, 0xff7f007f, 0xff7f7f00, 0xffffa500, 0xffa52a2a, 0xffdda0dd};
  // Colours repeat after 16: group 17 looks like group 1, and group 16 like an unlinked channel.
  if (activeRow(main) != nullptr) return palette[activeLinkGroup(main, channel) % 16];
  const bool included = channel >= 0 && channel < 64 && ((main.spk_include >> channel) & 1) != 0;
  return included ? 0xffadd8e6 : 0xffffffff;
}

bool isCopiedChannel(const MeasurementSettings& measurement, int channel) {
  if (channel < 0 || channel >= 64) return false;
  bool copied = false;
  for (int k = 0; k < PROJECT_CHANNEL_COPIES; ++k) {
    // Being the source of one copy outweighs being a member of another, so the scan can stop here.
    if (measurement.ch_cp_src[k] == channel) return false;
    copied = copied || ((measurement.ch_cp[k] >> channel) & 1) != 0;
  }
  return copied;
}
