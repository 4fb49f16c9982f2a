/*
 * Connects the strips to the delegate and keeps linked bands equal. A strip reports an index, its
 * controls are read back and sent, and for an equaliser band the same cell is then shown on and
 * sent for the other channels of its group. The link table decides who belongs together; the ticks
 * in the link menus mirror it, and channelLinkChanged works out from the difference between the
 * two what the user did.
 */
#include "VOQChannelControlComponent.h"

#include "VOQDelegate.h"

VOQChannelControlComponent::VOQChannelControlComponent(VOQDelegate& owner) : delegate(owner) {
  // A channel's own index means not linked. These values differ from channel to channel, so two
  // unlinked channels can't compare as equal.
  for (auto& bandLinks : link)
    for (int c = 0; c < VOQ_MAX_OUTPUTS; ++c) bandLinks[c] = c;
}

VOQChannelControlComponent::~VOQChannelControlComponent() = default;

void VOQChannelControlComponent::rebuild(const juce::StringArray& names, const juce::Array<int>& kinds,
                                         int bandCount, int modelCode) {
  // Deleting the strips also deletes their menus and ticks, which is why the link table is reset
  // below.
  strips.clear();
  const int count = juce::jmin(names.size(), kinds.size(), static_cast<int>(VOQ_MAX_OUTPUTS));
  for (int i = 0; i < count; ++i) {
    auto* strip = strips.add(new VOQChannelComponent(names[i], i, bandCount, kinds[i], modelCode));
    addAndMakeVisible(strip);
    for (int b = 0; b < strip->getBandCount(); ++b) {
      auto& menu = strip->band(b).linkMenu();
      // Menu ids are channel numbers plus 1. Each channel starts with its own item ticked, which
      // matches the table.
      for (int k = 0; k < count; ++k) menu.addItem(names[k], k + 1);
      menu.setItemTicked(i + 1, true);
    }
    if (!strip->hasListener(this)) strip->addListener(this);
  }
  for (auto& bandLinks : link)
    for (int c = 0; c < VOQ_MAX_OUTPUTS; ++c) bandLinks[c] = c;
}

void VOQChannelControlComponent::loadOutputs(const voq_calibration& view) {
  for (int i = 0; i < strips.size(); ++i) strips.getUnchecked(i)->loadOutput(view.outputs[i]);
}

int VOQChannelControlComponent::linkGroup(int band, int channel) const {
  const int value = link[band][channel];
  return value >= firstGroup ? value : -1;
}

void VOQChannelControlComponent::resized() {
  constexpr int width = VOQChannelComponent::stripWidth;
  for (int i = 0; i < strips.size(); ++i) {
    strips.getUnchecked(i)->setBounds(width * i, 0, width, getHeight());
    strips.getUnchecked(i)->setSeparator(i + 1 < strips.size());
  }
}

// ==== Sending a strip ====

void VOQChannelControlComponent::channelChanged(int channel) {
  if (!exists(channel)) return;
  auto& strip = *strips.getUnchecked(channel);
  const int sizeId = strip.speakerSizeMenu().getSelectedId();
  // One call carries all the strip's values, whichever of them changed. Ids 2 and 3 become sizes 1
  // and 2; anything else, also no selection, becomes 0.
  delegate.setOutput(channel, static_cast<float>(strip.gainSlider().getValue()),
                     static_cast<float>(strip.delaySlider().getValue()),
                     strip.polarityButton().getToggleState() ? 1 : 0,
                     sizeId == 2   ? 1
                     : sizeId == 3 ? 2
                                   : 0);
}

void VOQChannelControlComponent::eqBandChanged(int channel, int band) {
  if (!exists(channel)) return;
  const voq_eq_cell cell = strips.getUnchecked(channel)->getEQCell(band);
  // The edited channel is sent first, then the rest of its group. If channels 0 and 3 share group
  // 16, an edit on 0 is sent for 0, then shown on and sent for 3.
  delegate.setEQ(cell, channel, static_cast<unsigned>(band));
  const int group = link[band][channel];
  if (group < firstGroup) return;
  for (int k = 0; k < VOQ_MAX_OUTPUTS; ++k)
    if (k != channel && link[band][k] == group) copyBand(band, k, cell);
}

void VOQChannelControlComponent::copyBand(int band, int to, const voq_eq_cell& cell) {
  if (!exists(to)) return;
  strips.getUnchecked(to)->band(band).loadCell(cell);
  delegate.setEQ(cell, to, static_cast<unsigned>(band));
}

// ==== Links ====

void VOQChannelControlComponent::showPair(int band, int a, int b, bool linked) {
  if (exists(b)) linkMenu(b, band).setItemTicked(a + 1, linked);
  if (exists(a)) linkMenu(a, band).setItemTicked(b + 1, linked);
}

int VOQChannelControlComponent::unusedGroup(int band) const {
  // The search ends, since the table row has fewer entries than there are group numbers to try.
  for (int group = firstGroup;; ++group) {
    bool taken = false;
    for (int c = 0; c < VOQ_MAX_OUTPUTS; ++c) taken = taken || link[band][c] == group;
    if (!taken) return group;
  }
}

void VOQChannelControlComponent::dissolveLoneGroups(int band) {
  for (int m = 0; m < VOQ_MAX_OUTPUTS; ++m) {
    if (link[band][m] < firstGroup) continue;
    bool shared = false;
    // A group needs two members: a channel that finds no other with its number gets its own index
    // back.
    for (int k = 0; k < VOQ_MAX_OUTPUTS; ++k) shared = shared || (k != m && link[band][k] == link[band][m]);
    if (!shared) link[band][m] = m;
  }
}

void VOQChannelControlComponent::channelLinkChanged(int c, int band) {
  if (!exists(c)) return;
  auto& menu = linkMenu(c, band);
  // Kept from before any change, because the branches below overwrite table entries and still need
  // the old group to find its members.
  int group = link[band][c];

  if (!menu.isItemTicked(c + 1)) {
    // Unticking its own item takes the channel out of its group.
    link[band][c] = c;
    // The own item is ticked again, as it is for every channel, linked or not.
    menu.setItemTicked(c + 1, true);
    for (int k = 0; k < VOQ_MAX_OUTPUTS; ++k)
      if (k != c && link[band][k] == group) showPair(band, c, k, false);
    dissolveLoneGroups(band);
    return;
  }

  // The channel whose tick disagrees with the table.
  int k = -1;
  // The menu already shows the new tick while the table holds the old state, so the entry where
  // they differ is the channel the user clicked.
  for (int candidate = 0; candidate < VOQ_MAX_OUTPUTS; ++candidate)
    if (menu.isItemTicked(candidate + 1) != (link[band][candidate] == group)) k = candidate;
  if (k < 0) return;

  if (!menu.isItemTicked(k + 1)) {
    // k leaves c's group.
    link[band][k] = k;
    for (int m = 0; m < VOQ_MAX_OUTPUTS; ++m)
      if (link[band][m] == group) showPair(band, m, k, false);
  } else {
    // k joins c's group, leaving its own, and takes c's settings.
    if (group < firstGroup) {
      group = unusedGroup(band);
      link[band][c] = group;
    }
    const int previous = link[band][k];
    if (previous >= firstGroup) {
      // Taken out before the loop, so that the loop meets only the members left behind and does
      // not clear k's own tick.
      link[band][k] = k;
      for (int m = 0; m < VOQ_MAX_OUTPUTS; ++m)
        if (link[band][m] == previous) showPair(band, m, k, false);
    }
    link[band][k] = group;
    for (int m = 0; m < VOQ_MAX_OUTPUTS; ++m)
      if (link[band][m] == group) showPair(band, m, k, true);
    copyBand(band, k, strips.getUnchecked(c)->getEQCell(band));
  }
  // Clears up what a move leaves behind. If 2 and 3 share group 16 and 0 ticks 2, then 0 and 2 get
  // group 17, and 3, now alone in 16, goes back to 3.
  dissolveLoneGroups(band);
}
