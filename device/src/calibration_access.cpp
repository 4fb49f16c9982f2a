// The calibration of the outputs: per-output values, equaliser cells,
// crossovers and bass management.

#include <algorithm>
#include <cstdio>

#include "access_internal.h"
#include "voq_calibration_access.h"

namespace {

using namespace voq;

constexpr uint16_t kOutputGain = address(4, 0);
constexpr uint16_t kOutputDelay = address(4, 1);
constexpr uint16_t kLimiter = address(4, 2);
constexpr uint16_t kPolarity = address(4, 5);
constexpr uint16_t kSubsonic = address(4, 6);
constexpr uint16_t kSpeakerSize = address(5, 0);
constexpr uint16_t kXoverOrder = address(5, 1);
constexpr uint16_t kXoverCutoff = address(5, 2);
constexpr uint16_t kSubOverhead = address(5, 4);
constexpr uint16_t kLfeGain = address(5, 5);
constexpr uint16_t kBassTrim = address(5, 6);
constexpr uint16_t kEqCell = address(6, 0);
constexpr uint16_t kEqCount = address(6, 2);
constexpr uint16_t kEqOnGain = address(6, 3);

constexpr int kWideGainsSince = 204;  // output gains beyond +-10 dB, equaliser-on gain
constexpr int kFullRangeSince = 300;  // output gains to +-20 dB, new equaliser types and gains
// A step below -20 dB, so that firmware between 204 and 299 can be sent a distinct value for
// anything lower; its code is 1518.
constexpr float kLowestGain_dB = -20.1f;
constexpr float kHighestGain_dB = 20.0f;
constexpr float kMaxDelay_ms = 50.0f;
// This gain has code 0, the bottom of the unsigned code range.
constexpr float kLfeOff_dB = -96.0f;
constexpr float kLowestLfe_dB = -10.0f;
constexpr float kOldLowestSubOverhead_dB = -10.0f;
constexpr int kSpeakerSizes = 3;
constexpr int kXovers = 2;
// The highest byte xoverByte makes from a valid record: order 5 plus 5, 10, 20 and 40 for the four
// switches.
constexpr int kMaxXoverByte = 80;
constexpr int kFirstNewEqType = 30;
// Output, cell, two bytes each for frequency, Q and gain, then the type; reading and writing use
// the same layout.
constexpr int kCellBytes = 9;

// Packs the order and four switches into one number whose lowest digit, in base 5, is the order
// less one. Order 2 with lp_inv and lp_off gives 2 + 5 + 20 = 27. The order has to be 1 to 5: a 6
// would read back as order 1 with lp_inv set.
uint8_t xoverByte(const voq_xover& x) {
  return static_cast<uint8_t>(x.order + 5 * switchByte(x.lp_inv) + 10 * switchByte(x.f_overlap) +
                              20 * switchByte(x.lp_off) + 40 * switchByte(x.hp_off));
}

// Reverses xoverByte and leaves the cutoff alone. For 27, b is 26, so the order is 26 % 5 + 1 = 2
// and the switches are 5, binary 101: lp_inv and lp_off. Byte 0 stands for order 0 with all
// switches off.
void decodeXover(uint8_t byte, voq_xover& x) {
  x.order = x.lp_inv = x.f_overlap = x.lp_off = x.hp_off = 0;
  if (byte == 0) return;
  const int b = byte - 1;
  const int switches = b / 5;
  x.order = b % 5 + 1;
  x.lp_inv = switches & 1;
  x.f_overlap = (switches >> 1) & 1;
  x.lp_off = (switches >> 2) & 1;
  // A plain division is enough because bytes up to 80 give at most 15 here; voq_get_xover refuses
  // larger ones before decoding.
  x.hp_off = switches / 8;
}

bool delayValid(float delay_ms, unsigned output) {
  // The test is for being inside the range, so NaN fails it and is refused like a delay beyond 50
  // ms.
  if (delay_ms >= -kMaxDelay_ms && delay_ms <= kMaxDelay_ms) return true;
  std::fprintf(stderr, "Error: invalid delay (%.2f) for output %u.\n", delay_ms, output);
  return false;
}

// The delay travels in hundredths of a millisecond as a signed word: -1.5 ms becomes -150, sent as
// 0xFF6A. Callers run delayValid first, which keeps the value within +-5000. The polarity is sent
// only when the delay was accepted.
int writeDelayAndPolarity(voq_device* device, uint8_t output, float delay_ms, int polarity) {
  const int result =
      writeArgU16(device, kOutputDelay, output, static_cast<uint16_t>(roundToInt(delay_ms * 100.0)));
  return result == VOQ_OK ? writeArgU8(device, kPolarity, output, static_cast<uint8_t>(polarity)) : result;
}

// Reads a gain that belongs to the whole box. Its reply has no echoed argument, so the code starts
// at byte 0, not at byte 1 as in readOutput.
bool readGain(voq_device* device, uint16_t address, float* gain_dB) {
  uint8_t data[2];
  if (!readAtLeast(device, address, data, 2)) return false;
  *gain_dB = gainFromCode(data);
  return true;
}

// Fills the output's gain, delay and polarity by three requests and stops at the first that fails,
// which leaves the record partly filled. That is why voq_get_calibration reads into a record of
// its own.
bool readOutput(voq_device* device, uint8_t output, voq_output& o) {
  uint8_t data[3];
  if (!readArgAtLeast(device, kOutputGain, output, data, 3)) return false;
  o.gain_dB = gainFromCode(data + 1);
  if (!readArgAtLeast(device, kOutputDelay, output, data, 3)) return false;
  o.delay_ms = static_cast<float>(s16At(data + 1) * 0.01);
  uint8_t polarity;
  if (!readArgByte(device, kPolarity, output, &polarity)) return false;
  o.polarity = switchByte(polarity);
  return true;
}

bool readSpeakerSize(voq_device* device, uint8_t output, voq_output& o) {
  uint8_t size;
  if (!readArgByte(device, kSpeakerSize, output, &size)) return false;
  // Sizes 0 to 2 are known; another one fails the whole calibration read.
  if (size >= kSpeakerSizes) {
    std::fprintf(stderr, "Error: invalid loudspeaker size (%hhu) for speaker %u.\n", size,
                 static_cast<unsigned>(output));
    return false;
  }
  o.spk_size = size;
  return true;
}

bool readXover(voq_device* device, uint8_t index, voq_xover& x) {
  // This sets the order and the switches only; the cutoff has a parameter of its own and follows
  // in a second request.
  if (voq_get_xover(device, &x, index) != VOQ_OK) return false;
  uint8_t data[3];
  if (!readArgAtLeast(device, kXoverCutoff, index, data, 3)) return false;
  x.cutoff_Hz = s16At(data + 1);
  return true;
}

bool readBassManagement(voq_device* device, voq_calibration& c) {
  uint8_t data[2];
  if (!readAtLeast(device, kLimiter, data, 1)) return false;
  c.limiter = data[0];
  if (!readAtLeast(device, kSubsonic, data, 2)) return false;
  // The frequency travels in whole hertz, so a fraction given to voq_set_bass_management does not
  // come back.
  c.subsonic_freq_Hz = s16At(data);
  return true;
}

bool readSubValues(voq_device* device, voq_calibration& c) {
  if (!readGain(device, kSubOverhead, &c.sub_overhead_dB) || !readGain(device, kLfeGain, &c.lfe_gain_dB) ||
      !readGain(device, kBassTrim, &c.bass_trim_dB))
    return false;
  // Readings below -10 dB are all reported as off: code 1700 is -11 dB and becomes -96, while code
  // 1720, exactly -10 dB, stays.
  if (c.lfe_gain_dB < kLowestLfe_dB) c.lfe_gain_dB = kLfeOff_dB;
  return true;
}

bool readCalibration(voq_device* device, voq_calibration& c) {
  uint8_t count;
  if (!readAtLeast(device, kEqCount, &count, 1)) return false;
  c.num_eq = count;
  // Both counts bound the loops over fixed arrays below, so they are checked before the first
  // element is touched. The channel count was set by the caller, the cell count has just come from
  // the box.
  if (c.num_channels > VOQ_MAX_OUTPUTS || c.num_eq > VOQ_MAX_EQ_CELLS) return false;
  if (!readBassManagement(device, c)) return false;
  for (uint8_t o = 0; o < c.num_channels; ++o)
    if (!readOutput(device, o, c.outputs[o])) return false;
  for (uint8_t o = 0; o < c.num_channels; ++o)
    if (!readSpeakerSize(device, o, c.outputs[o])) return false;
  for (uint8_t x = 0; x < kXovers; ++x)
    if (!readXover(device, x, c.xover[x])) return false;
  if (!readSubValues(device, c)) return false;
  // On older firmware this request is not made and the gain stays at the 0 dB of the zeroed
  // record.
  if (firmware(device) >= kWideGainsSince && !readGain(device, kEqOnGain, &c.eq_on_gain_dB)) return false;
  // The cells come last and cost one request each; 8 outputs with 10 cells make 80.
  for (unsigned o = 0; o < c.num_channels; ++o)
    for (unsigned cell = 0; cell < c.num_eq; ++cell)
      if (voq_get_eq_cell(device, &c.outputs[o].eq[cell], o, cell) != VOQ_OK) return false;
  return true;
}

}  // namespace

namespace voq {

float subOverheadFor(const voq_device* device, float sub_overhead_dB) {
  // Limits only downwards: firmware 299 is sent -10 dB for a wanted -15, while -5 passes
  // unchanged.
  return firmware(device) < kFullRangeSince && sub_overhead_dB < kOldLowestSubOverhead_dB
             ? kOldLowestSubOverhead_dB
             : sub_overhead_dB;
}

}  // namespace voq

extern "C" {

int voq_get_calibration(voq_device* device, voq_calibration* calibration) {
  if (!calibration) return VOQ_BAD_ARGUMENT;
  // Everything is gathered in this zeroed local record and copied out at the end, so a failure
  // halfway leaves the caller's calibration untouched.
  voq_calibration read{};
  read.num_channels = device ? static_cast<uint32_t>(device->version.output_count) : 0;
  if (!readCalibration(device, read)) return VOQ_FAILED;
  *calibration = read;
  return VOQ_OK;
}

int voq_set_calibration(voq_device* device, const voq_calibration* calibration) {
  if (!calibration) return VOQ_BAD_ARGUMENT;
  const voq_calibration& c = *calibration;
  const uint32_t outputs = device ? static_cast<uint32_t>(device->version.output_count) : 0;
  // A calibration for fewer outputs than the box has is accepted, and the remaining outputs keep
  // their values. Without a device the count is 0, so one with channels is refused.
  if (c.num_channels > outputs) return VOQ_BAD_ARGUMENT;
  int result = VOQ_OK;
  for (uint8_t o = 0; result == VOQ_OK && o < c.num_channels; ++o) {
    result = voq_set_output_gain(device, o, c.outputs[o].gain_dB);
    // The delay is checked after this output's gain has gone out; when it is refused, that gain
    // and the outputs before it stay written.
    if (result == VOQ_OK && !delayValid(c.outputs[o].delay_ms, o)) return VOQ_BAD_ARGUMENT;
    if (result == VOQ_OK)
      result = writeDelayAndPolarity(device, o, c.outputs[o].delay_ms, c.outputs[o].polarity);
  }
  if (result == VOQ_OK)
    result = voq_set_bass_management(device, c.limiter, c.subsonic_freq_Hz, c.sub_overhead_dB, c.lfe_gain_dB,
                                     c.bass_trim_dB);
  for (uint8_t o = 0; result == VOQ_OK && o < c.num_channels; ++o)
    result = writeArgU8(device, kSpeakerSize, o, static_cast<uint8_t>(c.outputs[o].spk_size));
  for (unsigned x = 0; result == VOQ_OK && x < kXovers; ++x) result = voq_set_xover(device, &c.xover[x], x);
  // Firmware without this parameter yields VOQ_OK here, so the equaliser cells still follow.
  if (result == VOQ_OK) result = voq_set_eq_on_gain(device, c.eq_on_gain_dB);
  // The cell count is limited to the array size instead of being refused, and the count itself is
  // not sent.
  for (unsigned o = 0; result == VOQ_OK && o < c.num_channels; ++o)
    for (unsigned cell = 0; result == VOQ_OK && cell < c.num_eq && cell < VOQ_MAX_EQ_CELLS; ++cell)
      result = voq_set_eq_cell(device, &c.outputs[o].eq[cell], o, cell);
  return result;
}

int voq_get_eq_cell(voq_device* device, voq_eq_cell* cell, unsigned output, unsigned cell_index) {
  if (!cell) return VOQ_BAD_ARGUMENT;
  if (output >= VOQ_MAX_OUTPUTS || cell_index >= VOQ_MAX_EQ_CELLS) return VOQ_BAD_ARGUMENT;
  voq_hid* hid = voq_device_hid(device);
  uint8_t data[kCellBytes];
  if (!hid || voq_hid_read_two_args(hid, kEqCell, static_cast<uint8_t>(output),
                                    static_cast<uint8_t>(cell_index), data, kCellBytes) < kCellBytes)
    return VOQ_FAILED;
  // The type is checked before any field is stored, so a refused cell leaves the caller's record
  // as it was.
  if (data[8] >= VOQ_EQ_TYPES) {
    std::fprintf(stderr, "Error: invalid EQ type (%d) at chan %u, cell %u.\n", data[8], output, cell_index);
    return VOQ_FAILED;
  }
  // Bytes 0 and 1 hold the output and the cell, so the values start at byte 2. Q travels in
  // hundredths: 71 is 0.71.
  cell->freq_Hz = u16At(data + 2);
  cell->Q = static_cast<float>(u16At(data + 4) * 0.01);
  cell->gain_dB = gainFromCode(data + 6);
  cell->type = data[8];
  return VOQ_OK;
}

int voq_set_eq_cell(voq_device* device, const voq_eq_cell* cell, unsigned output, unsigned cell_index) {
  if (!cell) return VOQ_BAD_ARGUMENT;
  float gain = cell->gain_dB;
  // The limits for old firmware are applied before the range check. A gain of -25 dB is therefore
  // sent as -18 dB to firmware 299 but refused for 300. A type from 30 up is skipped with VOQ_OK,
  // so that a whole calibration can still be written.
  if (firmware(device) < kFullRangeSince) {
    warnOutdated("eq gain beyond [-18, 6] dB", kGainLimited);
    if (static_cast<uint32_t>(cell->type) >= kFirstNewEqType) {
      std::fputs("Warning: new eq type not sent to VOQ!\n", stderr);
      return VOQ_OK;
    }
    gain = std::min(std::max(gain, -18.0f), 6.0f);
  }
  if (output >= VOQ_MAX_OUTPUTS || cell_index >= VOQ_MAX_EQ_CELLS) return VOQ_BAD_ARGUMENT;
  // The ranges are tested in negated form so that NaN is refused as well. The unsigned cast makes
  // a negative type large, and so invalid.
  if (!(cell->freq_Hz >= 20.0f && cell->freq_Hz <= 20000.0f) || !(cell->Q >= 0.2f && cell->Q <= 20.0f) ||
      !(gain >= -20.0f && gain <= 20.0f) || static_cast<uint32_t>(cell->type) >= VOQ_EQ_TYPES)
    return VOQ_BAD_ARGUMENT;
  // The checks above keep these values within a word: at most 20000 for the frequency and 2000 for
  // Q.
  const uint16_t freq = static_cast<uint16_t>(roundToInt(cell->freq_Hz));
  const uint16_t q = static_cast<uint16_t>(roundToInt(cell->Q * 100.0));
  const uint16_t code = gainCode(gain);
  const uint8_t bytes[kCellBytes] = {
      static_cast<uint8_t>(output),      static_cast<uint8_t>(cell_index), static_cast<uint8_t>(freq & 0xFF),
      static_cast<uint8_t>(freq >> 8),   static_cast<uint8_t>(q & 0xFF),   static_cast<uint8_t>(q >> 8),
      static_cast<uint8_t>(code & 0xFF), static_cast<uint8_t>(code >> 8),  static_cast<uint8_t>(cell->type)};
  return writeBytes(device, kEqCell, bytes, kCellBytes);
}

int voq_get_xover(voq_device* device, voq_xover* xover, unsigned index) {
  if (!xover) return VOQ_BAD_ARGUMENT;
  if (index >= kXovers) return VOQ_BAD_ARGUMENT;
  uint8_t byte;
  if (!readArgByte(device, kXoverOrder, static_cast<uint8_t>(index), &byte)) return VOQ_FAILED;
  // Decoding relies on this bound. The caller's record is still unchanged when the byte is
  // refused.
  if (byte > kMaxXoverByte) {
    std::fprintf(stderr, "Error: invalid xover order (%u: %hhu).\n", index, byte);
    return VOQ_FAILED;
  }
  decodeXover(byte, *xover);
  return VOQ_OK;
}

int voq_set_xover(voq_device* device, const voq_xover* xover, unsigned index) {
  if (!xover) return VOQ_BAD_ARGUMENT;
  // Order 0 has no place in the packed byte: with lp_inv it would be sent as 5, which reads back
  // as order 5 without the switch.
  if (xover->order == 0) {
    std::fprintf(stderr, "Error: invalid xover order (%u: %d).\n", index, 0);
    return VOQ_BAD_ARGUMENT;
  }
  if (index >= kXovers) return VOQ_BAD_ARGUMENT;
  const uint8_t arg = static_cast<uint8_t>(index);
  // The order goes first; if it fails, the cutoff is not sent.
  const int result = writeArgU8(device, kXoverOrder, arg, xoverByte(*xover));
  return result == VOQ_OK
             ? writeArgU16(device, kXoverCutoff, arg, static_cast<uint16_t>(roundToInt(xover->cutoff_Hz)))
             : result;
}

int voq_set_output_gain(voq_device* device, unsigned output, float gain_dB) {
  if (output >= VOQ_MAX_OUTPUTS) return VOQ_BAD_ARGUMENT;
  const int v = firmware(device);
  float gain = gain_dB;
  if (v < kWideGainsSince) {
    gain = std::min(std::max(gain, -10.0f), 10.0f);
    warnOutdated("gain beyond [-10, 10] dB", kGainLimited);
  } else if (v < kFullRangeSince) {
    // For firmware 204 to 299, a gain of -25 dB is sent as -20.1, -15 as -12.1 and 15 as 12.
    // Values from -20 up to -12.1 are raised to -12.1, not lowered.
    gain = gain < -20.0f ? kLowestGain_dB : std::min(std::max(gain, -12.1f), 12.0f);
    warnOutdated("gain beyond [-12.1, 12] dB", kGainLimited);
  }
  // From firmware 300 on nothing is limited, so a gain out of range is refused here. NaN passes
  // through the limiting above and is refused here too.
  if (!(gain >= kLowestGain_dB && gain <= kHighestGain_dB)) {
    std::fprintf(stderr, "Error: invalid gain (%.2f) for output %u.\n", gain, output);
    return VOQ_BAD_ARGUMENT;
  }
  return writeArgU16(device, kOutputGain, static_cast<uint8_t>(output), gainCode(gain));
}

int voq_set_output(voq_device* device, int polarity, int spk_size, unsigned output, float gain_dB,
                   float delay_ms) {
  // The gain is written before the delay is checked, so a call refused for its delay has already
  // changed the gain.
  int result = voq_set_output_gain(device, output, gain_dB);
  if (result != VOQ_OK) return result;
  if (!delayValid(delay_ms, output)) return VOQ_BAD_ARGUMENT;
  const uint8_t arg = static_cast<uint8_t>(output);
  result = writeDelayAndPolarity(device, arg, delay_ms, polarity);
  return result == VOQ_OK ? writeArgU8(device, kSpeakerSize, arg, static_cast<uint8_t>(spk_size)) : result;
}

int voq_set_bass_management(voq_device* device, int limiter, float subsonic_freq_Hz, float sub_overhead_dB,
                            float lfe_gain_dB, float bass_trim_dB) {
  // The five values go out one by one, and the first failure keeps the later ones from being sent;
  // those before it stay in force.
  int result = writeU8(device, kLimiter, static_cast<uint8_t>(limiter));
  if (result == VOQ_OK)
    result = writeU16(device, kSubsonic, static_cast<uint16_t>(roundToInt(subsonic_freq_Hz)));
  if (result == VOQ_OK)
    result = writeU16(device, kSubOverhead, gainCode(subOverheadFor(device, sub_overhead_dB)));
  // A gain of -96 dB is sent as code 0, which readSubValues reports as -96 again.
  if (result == VOQ_OK) result = writeU16(device, kLfeGain, gainCode(lfe_gain_dB));
  if (result == VOQ_OK) result = writeU16(device, kBassTrim, gainCode(bass_trim_dB));
  return result;
}

int voq_set_eq_on_gain(voq_device* device, float gain_dB) {
  if (firmware(device) < kWideGainsSince) {
    warnOutdated("eq on gain", kNotSent);
    // The skip counts as success, as otherwise voq_set_calibration would stop before the equaliser
    // cells.
    return VOQ_OK;
  }
  return writeU16(device, kEqOnGain, gainCode(gain_dB));
}

}  // extern "C"
