/*
 * Shows the box's identity as seven caption and value pairs, one per Item. The constructor places
 * the rows once at fixed positions; afterwards showVersion() and showNetwork() format their
 * records and write the value labels through show(). Either can be called alone, as they fill
 * different rows.
 */
#include "VOQInfoGroup.h"

#include "VOQModelInfo.h"

using namespace voq_misc;

namespace {

// Tested as a single bit, so other hardware flags may be set beside it.
constexpr uint8_t aesOutputFlag = 0x80;
// Captions and values, top row and spacing (group coordinates).
constexpr int captionX = 4, captionWidth = 100, valueX = 112, valueWidth = 130;
constexpr int firstRowY = 20, rowStep = 28;

// In the order of Item, which indexes both this table and the label arrays.
const char* const captionTexts[VOQInfoGroup::itemCount] = {
    "Model", "PIC Version", "DSP Version", "HDMI Version", "NMR Version", "IP Address", "MAC Address"};

}  // namespace

VOQInfoGroup::VOQInfoGroup(const Form& form) {
  setText(TRANS("Info"));
  for (int i = 0; i < itemCount; ++i) {
    auto& caption = captions[static_cast<size_t>(i)];
    auto& value = values[static_cast<size_t>(i)];
    setUpLabel(caption, TRANS(captionTexts[i]), true);
    setUpLabel(value, {}, false);
    addAll(*this, {&caption, &value});
    caption.setBounds(captionX, firstRowY + rowStep * i, captionWidth, rowHeight);
    value.setBounds(valueX, firstRowY + rowStep * i, valueWidth, rowHeight);
    // Covers the last three items, so an Item added after networkModuleVersion is hidden in the
    // compact form too. Hidden labels still get their text.
    const bool networkItem = i >= networkModuleVersion;
    caption.setVisible(!(form.compact && networkItem));
    value.setVisible(!(form.compact && networkItem));
  }
}

VOQInfoGroup::~VOQInfoGroup() = default;

void VOQInfoGroup::show(Item item, const juce::String& text) {
  value(item).setText(text, juce::dontSendNotification);
}

void VOQInfoGroup::showVersion(const voq_version& version) {
  const auto name = voq_model_info::modelName(version.model_code);
  const bool aes = (version.hardware_flags & aesOutputFlag) != 0;
  switch (version.hardware_revision) {
    // A prototype is named without regard to the AES flag.
    case 0:
      show(model, name + " prototype");
      break;
    case 1:
      show(model, name + (aes ? " MK2 AES OUT" : " MK2"));
      break;
    // Revision 2 and any later one are shown as MK3.
    default:
      show(model, name + (aes ? " MK3 AES OUT" : " MK3"));
      break;
  }
  show(firmwareVersion, voq_model_info::firmwareVersionText(version));
  show(dspVersion, voq_model_info::dspVersionText(version));
  show(hdmiVersion, voq_model_info::hdmiVersionText(version));
  // Builds are padded to three digits: 1, 2, 3 and 45 give "1.2 003 045".
  show(networkModuleVersion, juce::String::formatted("%u.%u %03u %03u", version.nmr_major, version.nmr_minor,
                                                     version.nmr_build1, version.nmr_build2));
}

void VOQInfoGroup::showNetwork(const voq_network_info& network) {
  const auto& ip = network.ipv4;
  const auto& mac = network.mac;
  // The IP bytes are printed from index 3 down to 0, the MAC bytes from index 0 up.
  show(ipAddress, juce::String::formatted("%u.%u.%u.%u", ip[3], ip[2], ip[1], ip[0]));
  show(macAddress, juce::String::formatted("%02X %02X %02X %02X %02X %02X", mac[0], mac[1], mac[2], mac[3],
                                           mac[4], mac[5]));
}
