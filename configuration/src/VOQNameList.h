#pragma once
// Fills a combo box with the names of presets or inputs that are not
// hidden. The selected entry is listed even when hidden, and then the box's
// text turns red as the only warning.

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

#include "VOQInputFilters.h"
#include "ui/text.h"

// Entry has `name` and `hide`; item IDs are entry index + 1; `selected` is
// an entry index (nothing is selected when it has no item).
template <typename Entry, size_t N>
void fillNameList(juce::ComboBox& box, const Entry (&entries)[N], unsigned count, int selected) {
  static constexpr juce::uint32 hiddenSelectionColour = 0xffff0000;
  box.clear(juce::dontSendNotification);
  box.removeColour(juce::ComboBox::textColourId);
  const unsigned shown = std::min<unsigned>(count, static_cast<unsigned>(N));
  for (unsigned i = 0; i < shown; ++i) {
    const bool isSelected = static_cast<int>(i) == selected;
    if (entries[i].hide != 0 && !isSelected) continue;
    box.addItem(ui::textFromField(entries[i].name), static_cast<int>(i) + 1);
    if (entries[i].hide != 0)
      box.setColour(juce::ComboBox::textColourId, juce::Colour(hiddenSelectionColour));
  }
  box.setSelectedId(selected + 1, juce::dontSendNotification);
}
