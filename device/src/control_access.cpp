// Controls, ad-hoc values and the apply-preset command.

#include <cstdio>

#include "access_internal.h"
#include "voq_setup_access.h"

namespace {

using namespace voq;

// Each address pairs a group with an index inside it. Reads and writes below use the same address
// for a value, so a change here moves both directions together.
constexpr uint16_t kInput = address(1, 1);
constexpr uint16_t kVolume = address(1, 2);
constexpr uint16_t kMute = address(1, 5);
constexpr uint16_t kSubGain = address(1, 10);
constexpr uint16_t kBalance = address(1, 11);
constexpr uint16_t kApplyPreset = address(2, 14);

// Balance travels as an unsigned byte shifted up by 100: -20 is sent as 80, and a byte of 100
// reads back as 0.
constexpr int kBalanceOffset = 100;
// Firmware number from which balance and sub gain exist, counted as major * 100 + minor, so 300 is
// 3.0 and 2.45 gives 245.
constexpr int kAdhocSince = 300;

}  // namespace

extern "C" {

// Collects the values in a local record and hands it over only after all three reads succeed, so a
// failure leaves the caller's record as it was.
int voq_get_control(voq_device* device, voq_control* control) {
  if (!control) return VOQ_BAD_ARGUMENT;
  voq_control read{};
  uint8_t input;
  if (!readCurrentInput(device, &input)) return VOQ_FAILED;
  read.input = input;
  uint8_t data[2];
  if (!readAtLeast(device, kVolume, data, 2)) return VOQ_FAILED;
  read.volume_dB = gainFromCode(data);
  if (!readAtLeast(device, kMute, data, 1)) return VOQ_FAILED;
  read.mute = switchByte(data[0]);
  *control = read;
  return VOQ_OK;
}

int voq_set_control(voq_device* device, const voq_control* control) {
  if (!control) return VOQ_BAD_ARGUMENT;
  if (control->input >= VOQ_MAX_INPUTS) {
    std::fprintf(stderr, "Error: Invalid input index (%d).\n", static_cast<int>(control->input));
    return VOQ_FAILED;
  }
  // The writes run in this order and stop at the first failure; values already sent are not taken
  // back.
  int result = writeU8(device, kInput, static_cast<uint8_t>(control->input));
  if (result == 0) result = writeU16(device, kVolume, gainCode(control->volume_dB));
  if (result == 0) result = writeU8(device, kMute, switchByte(control->mute));
  return result;
}

int voq_get_adhoc(voq_device* device, voq_adhoc* adhoc) {
  if (!adhoc) return VOQ_BAD_ARGUMENT;
  voq_adhoc read{};
  // Older firmware is not asked: the caller gets zeros, two warnings and VOQ_OK.
  if (firmware(device) >= kAdhocSince) {
    uint8_t data[2];
    if (!readAtLeast(device, kBalance, data, 1)) return VOQ_FAILED;
    read.balance = static_cast<float>(data[0] - kBalanceOffset);
    if (!readAtLeast(device, kSubGain, data, 2)) return VOQ_FAILED;
    read.sub_gain_dB = gainFromCode(data);
  } else {
    warnOutdated("adhoc balance", kPlain);
    warnOutdated("adhoc sub gain", kPlain);
  }
  *adhoc = read;
  return VOQ_OK;
}

int voq_set_adhoc(voq_device* device, const voq_adhoc* adhoc) {
  if (!adhoc) return VOQ_BAD_ARGUMENT;
  if (firmware(device) < kAdhocSince) {
    warnOutdated("adhoc balance", kPlain);
    warnOutdated("adhoc sub gain", kPlain);
    return VOQ_OK;
  }
  // The balance is rounded before the shift, so -20.4 becomes -20 and then 80. Sub gain is sent
  // only when this write succeeds.
  const int result =
      writeU8(device, kBalance, static_cast<uint8_t>(roundToInt(adhoc->balance) + kBalanceOffset));
  return result == 0 ? writeU16(device, kSubGain, gainCode(adhoc->sub_gain_dB)) : result;
}

int voq_apply_preset(voq_device* device) { return command(device, kApplyPreset); }

}  // extern "C"
