/*
 * Lets the user choose a speaker format, the subwoofer, multi-room use and, for six channels, the
 * further outputs that carry a copy. The controls hold the state being edited: getSpeakerFormat
 * reads them into a voq_speaker_format and validates it, and showSpeakerFormat writes one back to
 * them. refresh joins the two and then enables just the copy items that can still be changed.
 * Output numbers are zero-based bit positions in the maps, and itemOf turns them into list item
 * ids.
 */
#include "widgets/loudspeaker_setup_dialog_full.h"

#include <bitset>
#include <cstring>

#include "loudspeaker_setup_style.h"
#include "voq_device.h"

namespace {

constexpr int panelWidth = 620;
constexpr int panelHeight = 232;
// VOQ08A's subwoofer output (output 8) in the SUB list.
constexpr int voq08SubItem = 9;
// Equals itemOf(15), as voq08SubItem equals itemOf(7); all three must change together if the id
// offset does.
constexpr int output16Item = 17;
constexpr uint32_t subChannelBit = 1u << VOQ_CH_SUB;

// Outputs 3 to 16 may carry copies (indices 2..15); item id = index + 2.
constexpr unsigned firstCopyOutput = 2;
constexpr unsigned lastOutput = 15;
int itemOf(unsigned output) { return static_cast<int>(output) + 2; }

struct CopyRow {
  const char* name;  // component-name prefix
  const char* text;
  // Names the map field this row edits, which lets one loop read, show and check all six channels.
  uint32_t voq_speaker_format::*map;
  int skippedOutput;  // the channel's own output, never a copy of it; -1 none
  juce::Rectangle<int> label;
  juce::Rectangle<int> list;
};

// The row number is also the index into labels_ and lists_, and copySUB must remain the index of
// the SUB row.
const CopyRow copyRows[VOQLoudspeakerSetupDialogFull::copyCount] = {
    {"FL", "Copy FL to", &voq_speaker_format::fl_map, -1, {0, 116, 88, 24}, {92, 116, 220, 24}},
    {"FR", "Copy FR to", &voq_speaker_format::fr_map, -1, {316, 116, 80, 24}, {400, 116, 220, 24}},
    {"FC", "Copy FC to", &voq_speaker_format::fc_map, 2, {0, 144, 88, 24}, {92, 144, 220, 24}},
    {"RL", "Copy RL to", &voq_speaker_format::rl_map, 3, {0, 172, 88, 24}, {92, 172, 220, 24}},
    {"RR", "Copy RR to", &voq_speaker_format::rr_map, 4, {316, 172, 80, 24}, {400, 172, 220, 24}},
    {"SUB", "Copy SUB to", &voq_speaker_format::sub_map, 15, {0, 200, 88, 24}, {92, 200, 220, 24}},
};

}  // namespace

VOQLoudspeakerSetupDialogFull::VOQLoudspeakerSetupDialogFull(int modelCode, const voq_speaker_format& initial,
                                                             MultiselectComboBox::Variant variant)
    : modelCode_(modelCode) {
  setSize(panelWidth, panelHeight);
  loudspeaker_setup::styleLabel(setupLabel_, "setup label", "Loudspeaker Setup");
  loudspeaker_setup::styleLabel(subwooferLabel_, "sub label", "Subwoofer");
  loudspeaker_setup::styleComboBox(format_, "setup combo box");
  loudspeaker_setup::styleComboBox(subwoofer_, "sub combo box");
  multiRoom_.setName("multi room");
  multiRoom_.setButtonText(TRANS("Multi-Room"));

  setupLabel_.setBounds(24, 16, 144, 24);
  subwooferLabel_.setBounds(24, 44, 144, 24);
  format_.setBounds(172, 16, 150, 24);
  subwoofer_.setBounds(172, 44, 150, 24);
  multiRoom_.setBounds(172, 72, 150, 24);
  for (auto* child : std::initializer_list<juce::Component*>{&setupLabel_, &subwooferLabel_, &format_,
                                                             &subwoofer_, &multiRoom_})
    addAndMakeVisible(child);

  // Item ids are the format number plus 1, because a ComboBox uses id 0 for no selection.
  // Unsupported formats are left out, but the others keep their number.
  for (unsigned f = 0; f < VOQ_SPEAKER_FORMATS; ++f)
    if (voq_speaker_format_supported(f, modelCode))
      format_.addItem(voq_speaker_format_name(f), static_cast<int>(f) + 1);
  subwoofer_.addItem("OFF", 1);
  subwoofer_.addItem("ON", 2);
  format_.addListener(this);
  subwoofer_.addListener(this);
  multiRoom_.addListener(this);

  for (int c = 0; c < copyCount; ++c) {
    const CopyRow& row = copyRows[c];
    labels_[c] = std::make_unique<juce::Label>();
    loudspeaker_setup::styleLabel(*labels_[c], juce::String(row.name) + " copy label", row.text);
    lists_[c] = std::make_unique<MultiselectComboBox>(juce::String(row.name) + " copy combo box", variant);
    labels_[c]->setBounds(row.label);
    lists_[c]->setBounds(row.list);
    addAndMakeVisible(*labels_[c]);
    addAndMakeVisible(*lists_[c]);
    lists_[c]->addListener(this);
  }
  // An output for which the model gives no connector name is not offered in any list.
  for (unsigned o = firstCopyOutput; o <= lastOutput; ++o) {
    char name[VOQ_CONNECTOR_NAME_SIZE] = {};
    if (voq_output_connector_name(name, &initial, modelCode, o, 0) <= 0) continue;
    for (int c = 0; c < copyCount; ++c)
      if (copyRows[c].skippedOutput != static_cast<int>(o)) lists_[c]->addItem(name, itemOf(o));
  }

  // The initial format must be in the controls before refresh, which reads its input from them.
  showSpeakerFormat(initial);
  refresh();
}

VOQLoudspeakerSetupDialogFull::~VOQLoudspeakerSetupDialogFull() = default;

int VOQLoudspeakerSetupDialogFull::getSpeakerFormat(voq_speaker_format& format) {
  // The maps below are built by OR-ing bits in, so they have to start at zero.
  std::memset(&format, 0, sizeof format);
  // Nothing selected gives -1, which the normalisation turns into format 0.
  format.speaker_fmt = format_.getSelectedId() - 1;
  format.sub = subwoofer_.getSelectedId() == 2 ? 1 : 0;
  format.multi_room = multiRoom_.getToggleState() ? 1 : 0;
  for (int c = 0; c < copyCount; ++c)
    for (unsigned o = 0; o <= lastOutput; ++o)
      if (lists_[c]->isItemTicked(itemOf(o))) format.*copyRows[c].map |= 1u << o;
  return voq_speaker_format_validate(&format, &format, modelCode_);
}

void VOQLoudspeakerSetupDialogFull::showSpeakerFormat(const voq_speaker_format& format) {
  // shownFormat_ is empty on the first call, so the controls are then always set. Later a format
  // equal to the last one shown leaves them alone.
  if (shownFormat_ && std::memcmp(&*shownFormat_, &format, sizeof format) == 0) return;
  shownFormat_ = format;
  format_.setSelectedId(format.speaker_fmt + 1, juce::dontSendNotification);
  subwoofer_.setSelectedId(format.sub != 0 ? 2 : 1, juce::dontSendNotification);
  for (unsigned o = 0; o <= lastOutput; ++o)
    for (int c = 0; c < copyCount; ++c)
      lists_[c]->setItemTicked(itemOf(o), (format.*copyRows[c].map >> o & 1u) != 0);
  // VOQ08A's own subwoofer output is not a copy.
  if (modelCode_ == VOQ_MODEL_VOQ08A) lists_[copySUB]->setItemTicked(voq08SubItem, false);
  multiRoom_.setToggleState(format.multi_room != 0, juce::dontSendNotification);
}

// Reads the controls, shows the validated result and recomputes which items are enabled. The
// controls must already hold a format when this runs.
void VOQLoudspeakerSetupDialogFull::refresh() {
  voq_speaker_format chosen;
  getSpeakerFormat(chosen);
  voq_speaker_format_validate(&chosen, &chosen, modelCode_);
  showSpeakerFormat(chosen);

  uint32_t channels = 0;
  voq_speaker_format_masks(&chosen, modelCode_, &channels, nullptr, nullptr);
  // The subwoofer's channel bit is added before the conversion to outputs, so that its output
  // counts as occupied too.
  if (chosen.sub != 0) channels |= subChannelBit;
  // Outputs the format's own channels occupy.
  const uint32_t used = voq_channels_to_outputs(channels, modelCode_);
  // Without multi-room a channel reaches its own output and four copies.
  const int limit = chosen.multi_room != 0 ? VOQ_CHANNELS : 4;

  for (int c = 0; c < copyCount; ++c) {
    auto& list = *lists_[c];
    const uint32_t map = chosen.*copyRows[c].map;
    // The map counts the channel's own output as well. Without multi-room, an own output and four
    // copies make 5 bits, which is more than 4, so the list is full.
    const bool full = map != 0 && static_cast<int>(std::bitset<32>(map).count()) > limit;
    for (unsigned o = firstCopyOutput; o <= lastOutput; ++o) {
      const bool ticked = (map >> o & 1u) != 0;
      // A full list leaves just its ticked items enabled, so copies can be removed but not added.
      // Otherwise an output occupied by the format's own channels is disabled, unless it is ticked
      // and may need to be cleared.
      list.setItemEnabled(itemOf(o), full ? ticked : (!(used >> o & 1u) || ticked));
    }
    // These two overrides must follow the loop, which has just set the same items.
    if (c == copySUB && modelCode_ == VOQ_MODEL_VOQ08A) list.setItemEnabled(voq08SubItem, false);
    if (c != copySUB) list.setItemEnabled(output16Item, false);
    list.setEnabled(map != 0);
    labels_[c]->setEnabled(map != 0);
  }
}
