/*
 * Builds name, gain and mute controls for the rooms once, refreshes them silently from a setup
 * record, and turns user edits into writes. An edit copies the delegate's current setup, changes
 * the field that belongs to the edited control and hands the whole copy to setSetupNoSpkFmt, so
 * the other fields keep their present values. Rooms the form hides are still built and updated.
 */
#include "VOQRoomsGroup.h"

#include "VOQDelegate.h"
#include "VOQInputFilters.h"
#include "VOQSliderStyle.h"
#include "ui/text.h"

using namespace voq_misc;

namespace {
// Room k takes two rows from firstRoomY + roomStep * k (group coordinates).
constexpr int firstRoomY = 17, roomStep = 48, secondRow = 23;
}  // namespace

VOQRoomsGroup::VOQRoomsGroup(VOQDelegate& owner, const Form& form) : delegate(owner) {
  setText(TRANS("Rooms / Zones"));
  for (int k = 0; k < VOQ_ROOMS; ++k) {
    auto& room = rooms[static_cast<size_t>(k)];
    setUpEditor(room.name, new VOQTextInputFilter, nullptr);
    // k is captured by value because the callback runs long after the loop has ended.
    room.name.onCommit = [this, k](const juce::String& typed) {
      return commitName(static_cast<size_t>(k), typed);
    };
    setUpLabel(room.gainCaption, TRANS("Gain"), true);
    setUpSlider(room.gain, -40.0, 0.0, 0.5, " dB", this);
    setUpToggle(room.mute, TRANS("Mute"), this);
    setUpLabel(room.caption, TRANS("Room") + " " + juce::String(k + 1), false, true);
    for (auto* child : room.children()) {
      addAndMakeVisible(child);
      // Must follow addAndMakeVisible, which would otherwise show the rooms beyond roomsShown
      // again.
      child->setVisible(k < form.roomsShown);
    }

    // Room 1, for example, has its name at y 65 and its gain at y 88.
    const int y = firstRoomY + roomStep * k;
    room.caption.setBounds(16, y, 80, rowHeight);
    room.name.setBounds(132, y, 228, rowHeight);
    room.mute.setBounds(20, y + secondRow, 68, rowHeight);
    room.gainCaption.setBounds(84, y + secondRow, 40, rowHeight);
    room.gain.setBounds(128, y + secondRow, 232, rowHeight);
  }
}

VOQRoomsGroup::~VOQRoomsGroup() = default;

void VOQRoomsGroup::update(const voq_setup& setup, int roomCount) {
  for (size_t k = 0; k < rooms.size(); ++k) {
    auto& room = rooms[k];
    room.name.show(ui::textFromField(setup.room_name[k]));
    voq_slider_style::load(room.gain, setup.room_gain_dB[k]);
    room.mute.setToggleState(setup.room_mute[k] != 0, juce::dontSendNotification);
    // A count of 1 serves no room, since even room 0 needs 2; a count of 2 serves rooms 0 and 1,
    // and a count of 3 adds room 2.
    const bool served = roomCount >= std::max(2, static_cast<int>(k) + 1);
    for (auto* child : room.children()) child->setEnabled(served);
  }
  setEnabled(roomCount >= 2);
}

// ==== Edits ====

juce::String VOQRoomsGroup::commitName(size_t k, const juce::String& typed) {
  voq_setup setup = delegate.records().currentSetup;
  copySanitizedName(typed, setup.room_name[k]);
  delegate.setSetupNoSpkFmt(setup);
  // Reads the name back from the record field, so the box shows the text as it was stored, not as
  // it was typed.
  return ui::textFromField(setup.room_name[k]);
}

// The gains send when a drag ends or a value was typed.
void VOQRoomsGroup::sliderDragEnded(juce::Slider* slider) {
  voq_setup setup = delegate.records().currentSetup;
  for (size_t k = 0; k < rooms.size(); ++k)
    if (slider == &rooms[k].gain) setup.room_gain_dB[k] = static_cast<float>(slider->getValue());
  delegate.setSetupNoSpkFmt(setup);
}

void VOQRoomsGroup::buttonClicked(juce::Button* button) {
  voq_setup setup = delegate.records().currentSetup;
  for (size_t k = 0; k < rooms.size(); ++k)
    if (button == &rooms[k].mute) setup.room_mute[k] = switchValue(*button);
  delegate.setSetupNoSpkFmt(setup);
}
