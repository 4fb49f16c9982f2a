/*
 * Offers a fixed list of loudspeaker setups for the VOQ04A and translates between them and
 * voq_speaker_format. The setups table drives both the combo box and getSpeakerFormat, while
 * setupMatching goes the other way to preselect the entry for the current format. A new setup
 * therefore needs an id, a table row and a case in setupMatching.
 */
#include "widgets/loudspeaker_setup_dialog_list.h"

#include <cstring>

#include "loudspeaker_setup_style.h"
#include "voq_device.h"

namespace {

// Map bits count outputs from zero, so output 3 is bit 2.
constexpr uint32_t output3 = 1u << 2;
constexpr uint32_t output4 = 1u << 3;

enum SetupId {
  stereo = 2,
  stereoSub,
  stereoTwoSubs,
  stereoTwice,
  threeChannels,
  threeChannelsSub,
  four,
  stereoHeights,
  twoRooms
};

struct Setup {
  int id;
  const char* text;
  int32_t format;
  int32_t sub;
  uint32_t subMap;
  bool copiesOnOutputs3And4;  // FL also on output 3, FR also on output 4
  int32_t multiRoom;
};

// The ids serve as ComboBox item ids, so they must be unique and not 0, which means no selection.
const Setup setups[] = {
    {stereo, "2", 0, 0, 0, false, 0},
    {stereoSub, "2.1", 0, 1, output4, false, 0},
    {stereoTwoSubs, "2.2", 0, 1, output3 | output4, false, 0},
    {stereoTwice, "2 + 2", 0, 0, 0, true, 0},
    {threeChannels, "3", 2, 0, 0, false, 0},
    {threeChannelsSub, "3.1", 2, 1, output4, false, 0},
    {four, "4", 4, 0, 0, false, 0},
    {stereoHeights, "2 + 2H", 1, 0, 0, false, 0},
    {twoRooms, "2 ROOMS", 0, 0, 0, true, 1},
};

// Subwoofers are tested before copies, so the copy bits matter only when the count is neither 1
// nor 2. With no subwoofer, an fl_map of 5 and an fr_map of 10 have both copy bits set and give "2
// + 2", or "2 ROOMS" with multi-room on. Unlisted formats fall back to "2".
int setupMatching(const voq_speaker_format& current) {
  const int subs = voq_sub_count(&current);
  switch (current.speaker_fmt) {
    case 0:
      if (subs == 1) return stereoSub;
      if (subs == 2) return stereoTwoSubs;
      if ((current.fl_map & output3) && (current.fr_map & output4))
        return current.multi_room != 0 ? twoRooms : stereoTwice;
      return stereo;
    case 1:
      return stereoHeights;
    case 2:
      return subs == 1 ? threeChannelsSub : threeChannels;
    case 4:
      return four;
    default:
      return stereo;
  }
}

}  // namespace

VOQLoudspeakerSetupDialogList::VOQLoudspeakerSetupDialogList(const voq_speaker_format& current) {
  setSize(322, 56);
  loudspeaker_setup::styleLabel(label_, "setup label", "Loudspeaker Setup");
  loudspeaker_setup::styleComboBox(setup_, "setup combo box");
  label_.setBounds(24, 32, 144, 24);
  setup_.setBounds(172, 32, 150, 24);
  addAndMakeVisible(label_);
  addAndMakeVisible(setup_);
  for (const Setup& setup : setups) setup_.addItem(setup.text, setup.id);
  setup_.setSelectedId(setupMatching(current), juce::dontSendNotification);
}

VOQLoudspeakerSetupDialogList::~VOQLoudspeakerSetupDialogList() = default;

// Front left and right start on their own outputs, and the chosen row adds the rest. "2 + 2" turns
// fl_map from 1 into 5 and fr_map from 2 into 10. If no row matches the selection, plain stereo
// goes to validation.
int VOQLoudspeakerSetupDialogList::getSpeakerFormat(voq_speaker_format& format) {
  std::memset(&format, 0, sizeof format);
  format.fl_map = 1u << 0;
  format.fr_map = 1u << 1;
  for (const Setup& setup : setups) {
    if (setup.id != setup_.getSelectedId()) continue;
    format.speaker_fmt = setup.format;
    format.sub = setup.sub;
    format.sub_map = setup.subMap;
    format.multi_room = setup.multiRoom;
    if (setup.copiesOnOutputs3And4) {
      format.fl_map |= output3;
      format.fr_map |= output4;
    }
  }
  return voq_speaker_format_validate(&format, &format, VOQ_MODEL_VOQ04A);
}
