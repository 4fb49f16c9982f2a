#pragma once
// How the groups of the Misc tab set up their children: 15-point labels,
// non-editable combo boxes, sliders in the tabs' style, click-toggled
// buttons and single-line editors, each with the group as listener; and the
// conversions between controls and record values.

#include <juce_gui_basics/juce_gui_basics.h>

#include "voq.h"

namespace voq_misc {

constexpr int rowHeight = 24;

// What the tab shows for the model and hardware revision of the version
// record it is built with; they do not change while it exists.
struct Form {
  bool compact = false;      // model code 4096: no input settings, volume lock or network module
  bool revisionMK3 = false;  // hardware revision 2 or later: four phono types, the Output Digital row
  int roomsShown = 4;        // VOQ02A none, VOQ04A two
  bool subGain = true;       // the VOQ02A has no sub gain
  bool channelMap = true;    // and no channel map
  static Form of(const voq_version& version);
};

// Regular (or bold) 15-point text, right-aligned captions, left-aligned
// values and headings.
void setUpLabel(juce::Label& label, const juce::String& text, bool rightAligned, bool bold = false);
void setUpCombo(juce::ComboBox& box, juce::ComboBox::Listener* listener);
// Without a text box for the two brightness sliders.
void setUpSlider(juce::Slider& slider, double minimum, double maximum, double step,
                 const juce::String& suffix, juce::Slider::Listener* listener, bool textBox = true);
void setUpToggle(juce::ToggleButton& button, const juce::String& text, juce::Button::Listener* listener);
// Takes ownership of the filter; the listener may be null.
void setUpEditor(juce::TextEditor& editor, juce::TextEditor::InputFilter* filter,
                 juce::TextEditor::Listener* listener);

// Adds each as a visible child of the group.
void addAll(juce::Component& group, std::initializer_list<juce::Component*> children);

inline int32_t switchValue(const juce::Button& button) { return button.getToggleState() ? 1 : 0; }
// Combo-box item IDs are the record value plus 1.
inline int32_t selectedValue(const juce::ComboBox& box) { return box.getSelectedId() - 1; }

}  // namespace voq_misc
