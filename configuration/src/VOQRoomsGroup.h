#pragma once
// The Misc tab's "Rooms / Zones" group: name, gain and mute of each of the
// four rooms of the setup record. The VOQ02A shows no room and the VOQ04A
// two; the rooms the loudspeaker format does not serve are disabled.

#include <array>

#include "VOQMiscControls.h"
#include "VOQTypedEdits.h"

class VOQDelegate;

class VOQRoomsGroup final : public juce::GroupComponent,
                            private juce::Slider::Listener,
                            private juce::Button::Listener {
 public:
  struct Room {
    juce::Label caption;
    VOQTextField name;
    juce::ToggleButton mute;
    juce::Label gainCaption;
    juce::Slider gain;
    std::array<juce::Component*, 5> children() { return {&name, &gainCaption, &gain, &mute, &caption}; }
  };

  VOQRoomsGroup(VOQDelegate& delegate, const voq_misc::Form& form);
  ~VOQRoomsGroup() override;

  // Names, gains and mutes without notifications; the group and the rooms
  // beyond roomCount (at least two count) are disabled.
  void update(const voq_setup& setup, int roomCount);

  Room& room(int index) { return rooms[static_cast<size_t>(index)]; }

 private:
  void sliderDragEnded(juce::Slider* slider) override;
  void sliderValueChanged(juce::Slider*) override {}
  void buttonClicked(juce::Button* button) override;
  // The typed name of room k as the box accepts it goes to the delegate.
  juce::String commitName(size_t k, const juce::String& typed);

  VOQDelegate& delegate;
  std::array<Room, VOQ_ROOMS> rooms;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VOQRoomsGroup)
};
