// The presets: one parameter per field, each with the preset index as its
// argument, walked in a fixed order; older firmware lacks some fields.

#include <cstdio>
#include <cstring>

#include "access_internal.h"
#include "voq_preset_access.h"

namespace {

using namespace voq;

// Moves presets between voq_preset records and the device, one addressed parameter at a time. The
// table kFields drives both directions: readField and writeField take a row, check the firmware
// number against it, and convert the value with decode or encode. A whole preset travels as a
// flags byte, then the table rows, then the name, and a write ends by applying the preset if the
// current input uses it. The single-field setters reuse the same rows through FieldId but stop
// after the one write. Preset indices are checked against VOQ_MAX_PRESETS before they are narrowed
// to the one-byte argument.
constexpr uint16_t kFlags = address(2, 10);
constexpr uint16_t kName = address(2, 11);
constexpr uint16_t kPresetCount = address(2, 13);
constexpr uint16_t kApplyPreset = address(2, 14);
constexpr uint16_t kInputPreset = address(3, 6);

constexpr int kLongNamesSince = 204;  // 14 characters; 12 before
// One byte more than the 14 characters; the short form likewise has 13 bytes for 12 characters.
constexpr int kLongNameBytes = 15;
constexpr int kShortNameBytes = 13;
constexpr int kShortNameLength = 12;
constexpr int kOrientations = 5;
// A slider travels as a whole number of steps, so 1.0 is 26, 0.5 is 13 and the finest change is
// 1/26.
constexpr int kSliderSteps = 26;

enum class Encoding { Slider, Frequency, Gain, Switch, Orientation };

// Each row sets exactly one of real and whole, and the other stays null; valueOf picks by that,
// while decode picks by encoding, so the two must agree. A row with a nonzero since also needs
// feature, because writeField hands those words to the warning.
struct PresetField {
  uint8_t index;  // of the address in group 2
  Encoding encoding;
  float voq_preset::*real;
  int32_t voq_preset::*whole;
  int since;            // firmware number from which the box has the field
  const char* feature;  // the warning's words when skipped
  bool warnOnReading;   // else a reader substitutes the default silently
  // Used for real fields only. Dynamic range is the one row with a nonzero default: firmware below
  // 207 reads back as 1.0.
  float readDefault;
  int takenSince;  // a value read below this firmware counts as 0
};

// In the order the fields travel, after the switches.
constexpr PresetField kFields[] = {
    {4, Encoding::Slider, &voq_preset::center, nullptr, 0, nullptr, false, 0, 0},
    {1, Encoding::Slider, &voq_preset::depth_3d, nullptr, 0, nullptr, false, 0, 0},
    {0, Encoding::Slider, &voq_preset::immersion_gain, nullptr, 0, nullptr, false, 0, 0},
    {17, Encoding::Slider, &voq_preset::clarity, nullptr, 205, "clarity", false, 0, 0},
    {18, Encoding::Slider, &voq_preset::dynamic_range, nullptr, 207, "dynamic range", false, 1, 0},
    {22, Encoding::Frequency, &voq_preset::lowcut_Hz, nullptr, 400, "lowcut in presets", true, 0, 0},
    {23, Encoding::Gain, &voq_preset::center_dB, nullptr, 400, "center gain in presets", true, 0, 0},
    {12, Encoding::Switch, nullptr, &voq_preset::broadcast, 0, nullptr, false, 0, 302},
    {5, Encoding::Switch, nullptr, &voq_preset::wide_stereo, 0, nullptr, false, 0, 0},
    {21, Encoding::Gain, &voq_preset::gain_dB, nullptr, 302, "preset gain", true, 0, 0},
    {6, Encoding::Gain, &voq_preset::bass_gain_dB, nullptr, 0, nullptr, false, 0, 0},
    {7, Encoding::Frequency, &voq_preset::bass_freq_Hz, nullptr, 0, nullptr, false, 0, 0},
    {8, Encoding::Gain, &voq_preset::treble_gain_dB, nullptr, 0, nullptr, false, 0, 0},
    {9, Encoding::Frequency, &voq_preset::treble_freq_Hz, nullptr, 0, nullptr, false, 0, 0},
    {16, Encoding::Orientation, nullptr, &voq_preset::orientation, 204, "orientation", false, 0, 0},
};

// Positions in kFields, for the single-field setters.
enum FieldId {
  // These must stay in step with the rows of kFields, since setField uses the value directly as an
  // array index. For example kBroadcast is 7 and kFields[7] is the broadcast row. A row inserted
  // in the table without its enumerator here would make the later setters write the wrong
  // parameter.
  kCenter,
  kDepth,
  kImmersion,
  kClarity,
  kDynamicRange,
  kLowcut,
  kCenterGain,
  kBroadcast,
  kWideStereo,
  kGain,
  kBassGain,
  kBassFreq,
  kTrebleGain,
  kTrebleFreq,
  kOrientation
};

// Size of the value alone, without the byte that precedes it in a reply. It chooses the write call
// in writeField and the minimum reply length in readField.
int valueSize(Encoding encoding) {
  return encoding == Encoding::Frequency || encoding == Encoding::Gain ? 2 : 1;
}

// Turns a field's value into its wire number. The result is 16 bits wide for every encoding;
// writeField narrows it again for the one-byte ones.
uint16_t encode(Encoding encoding, double value) {
  switch (encoding) {
    case Encoding::Slider:
      // 0.5 gives 13 and 1.0 gives 26. Nothing is clamped here, so the value is expected to lie in
      // 0 to 1 already.
      return static_cast<uint8_t>(roundToInt(value * kSliderSteps));
    case Encoding::Frequency:
      return static_cast<uint16_t>(roundToInt(value));
    case Encoding::Gain:
      return gainCode(value);
    case Encoding::Switch:
      return value != 0 ? 1 : 0;
    case Encoding::Orientation:
      // Orientations 0 to 4 pass and everything else becomes 0. The range is tested before the
      // cast, so a negative value or NaN is never converted to an unsigned byte.
      return value >= 0 && value < kOrientations ? static_cast<uint8_t>(value) : 0;
  }
  return 0;
}

// The reverse of encode: value points at the field's first value byte, and the Frequency and Gain
// encodings need two bytes there.
void decode(const PresetField& field, const uint8_t* value, voq_preset& preset) {
  switch (field.encoding) {
    case Encoding::Slider:
      // The cast makes this a floating-point division: byte 13 gives 0.5, where integer division
      // would give 0 for everything below 26.
      preset.*field.real = static_cast<float>(value[0]) / kSliderSteps;
      break;
    case Encoding::Frequency:
      preset.*field.real = u16At(value);
      break;
    case Encoding::Gain:
      preset.*field.real = gainFromCode(value);
      break;
    case Encoding::Switch:
      preset.*field.whole = switchByte(value[0]);
      break;
    case Encoding::Orientation:
      // An orientation outside 0 to 4 falls back to 0, the same rule that encode applies on the
      // way out.
      preset.*field.whole = value[0] < kOrientations ? value[0] : 0;
      break;
  }
}

double valueOf(const PresetField& field, const voq_preset& preset) {
  // Both kinds of field come out as double, which holds every float and every 32-bit integer
  // exactly, so encode needs only one parameter type.
  return field.real ? static_cast<double>(preset.*field.real) : preset.*field.whole;
}

// Writes one field, or warns when the firmware lacks it.
int writeField(voq_device* device, const PresetField& field, uint8_t index, double value) {
  // A field the firmware lacks counts as success, so voq_set_preset carries on with the remaining
  // fields. The value is dropped and the warning is the only sign of it.
  if (firmware(device) < field.since) {
    warnOutdated(field.feature, kNotSent);
    return VOQ_OK;
  }
  const uint16_t address = voq::address(2, field.index);
  const uint16_t bytes = encode(field.encoding, value);
  return valueSize(field.encoding) == 2 ? writeArgU16(device, address, index, bytes)
                                        : writeArgU8(device, address, index, static_cast<uint8_t>(bytes));
}

// Fills one field of preset. False means that the read failed; a field missing from the firmware
// still returns true with its default in place.
bool readField(voq_device* device, const PresetField& field, uint8_t index, voq_preset& preset) {
  const int v = firmware(device);
  if (v < field.since) {
    if (field.warnOnReading) warnOutdated(field.feature, kSetToDefault);
    // Whole fields are not touched here. They rely on the caller passing a zeroed record, as
    // voq_get_preset does.
    if (field.real) preset.*field.real = field.readDefault;  // whole fields default to 0
    return true;
  }
  // Room for one leading byte and a value of at most two; the value is decoded from data + 1.
  uint8_t data[3];
  if (!readArgAtLeast(device, voq::address(2, field.index), index, data, 1 + valueSize(field.encoding)))
    return false;
  // Even when the value is too old to count, the parameter has been read and has to succeed.
  // Broadcast on firmware 301 is read and then left at the 0 already in the record.
  if (v >= field.takenSince) decode(field, data + 1, preset);
  return true;
}

// Packs the six switches in the layout voq_get_preset unpacks, so both must change together. Any
// nonzero argument sets its bit, and 0x20 and 0x40 stay clear. With bmgt, eq and hide on, the byte
// is 0x01 + 0x02 + 0x80 = 0x83.
uint8_t flagsByte(int bmgt, int eq, int trim, int immersive, int tone, int hide) {
  return static_cast<uint8_t>((bmgt ? 0x01 : 0) | (eq ? 0x02 : 0) | (trim ? 0x04 : 0) |
                              (immersive ? 0x08 : 0) | (tone ? 0x10 : 0) | (hide ? 0x80 : 0));
}

int setField(voq_device* device, FieldId id, unsigned index, double value) {
  // The test comes before the cast to a byte; otherwise index 256 would wrap to 0 and overwrite
  // the first preset.
  if (index >= VOQ_MAX_PRESETS) return VOQ_BAD_ARGUMENT;
  return writeField(device, kFields[id], static_cast<uint8_t>(index), value);
}

}  // namespace

extern "C" {

int voq_get_preset(voq_device* device, voq_preset* preset, unsigned index) {
  if (!preset) return VOQ_BAD_ARGUMENT;
  if (index >= VOQ_MAX_PRESETS) return VOQ_BAD_ARGUMENT;
  const uint8_t arg = static_cast<uint8_t>(index);
  // Everything is collected in this zeroed local and copied out at the end, so the caller's record
  // is unchanged after a failure. The zeros also serve as the defaults of the whole fields that
  // readField skips.
  voq_preset read{};
  uint8_t flags;
  // One read supplies all six switches; the masks are those of flagsByte.
  if (!readArgByte(device, kFlags, arg, &flags)) return VOQ_FAILED;
  read.bmgt = flags & 0x01 ? 1 : 0;
  read.eq = flags & 0x02 ? 1 : 0;
  read.trim = flags & 0x04 ? 1 : 0;
  read.immersive_audio = flags & 0x08 ? 1 : 0;
  read.tone_control = flags & 0x10 ? 1 : 0;
  read.hide = flags & 0x80 ? 1 : 0;
  for (const PresetField& field : kFields)
    if (!readField(device, field, arg, read)) return VOQ_FAILED;
  const int result = voq_get_preset_name(device, read.name, index);
  if (result != VOQ_OK) return result;
  *preset = read;
  return VOQ_OK;
}

int voq_get_preset_name(voq_device* device, char* name, unsigned index) {
  if (!name) return VOQ_BAD_ARGUMENT;
  if (index >= VOQ_MAX_PRESETS) return VOQ_BAD_ARGUMENT;
  // The expected size follows the firmware: 15 bytes from 204 on, 13 below.
  const int bytes = firmware(device) >= kLongNamesSince ? kLongNameBytes : kShortNameBytes;
  uint8_t data[1 + kLongNameBytes] = {};
  // The buffer holds the leading byte and the full name field, but a reply one byte short of that
  // is accepted. For long names 15 bytes suffice: the leading one and the 14 characters that
  // takeName is given.
  if (readArgData(device, kName, static_cast<uint8_t>(index), data, 1 + bytes) < bytes) return VOQ_FAILED;
  takeName(name, VOQ_NAME_SIZE, data + 1, bytes - 1);
  return VOQ_OK;
}

// Writes the whole preset and stops at the first error. There is no rollback, so fields sent
// before the error keep their new values on the device.
int voq_set_preset(voq_device* device, const voq_preset* preset, unsigned index) {
  if (!preset) return VOQ_BAD_ARGUMENT;
  if (index >= VOQ_MAX_PRESETS) return VOQ_BAD_ARGUMENT;
  const uint8_t arg = static_cast<uint8_t>(index);
  const voq_preset& p = *preset;
  int result = writeArgU8(device, kFlags, arg,
                          flagsByte(p.bmgt, p.eq, p.trim, p.immersive_audio, p.tone_control, p.hide));
  for (const PresetField& field : kFields) {
    // Checked at the top so that the first pass also catches a failed flags write. The result of
    // the last field leaves the loop unchecked and is tested below.
    if (result != VOQ_OK) return result;
    result = writeField(device, field, arg, valueOf(field, p));
  }
  if (result == VOQ_OK) result = voq_set_preset_name(device, p.name, index);
  // Applying comes last, when every field and the name have been written, so that the device is
  // not told to apply a half-written preset.
  return result == VOQ_OK ? voq_apply_preset_if_active(device, index) : result;
}

int voq_set_preset_flags(voq_device* device, unsigned index, int bmgt, int eq, int trim, int immersive_audio,
                         int tone_control, int hide) {
  // All six switches share one parameter, so they can only be written together; the caller has to
  // supply the ones it does not mean to change.
  if (index >= VOQ_MAX_PRESETS) return VOQ_BAD_ARGUMENT;
  return writeArgU8(device, kFlags, static_cast<uint8_t>(index),
                    flagsByte(bmgt, eq, trim, immersive_audio, tone_control, hide));
}

// The single-field setters only write the stored value. Unlike voq_set_preset they do not call
// voq_apply_preset_if_active, so a caller that needs that step makes it after its last change.
int voq_set_preset_center(voq_device* d, unsigned i, float v) { return setField(d, kCenter, i, v); }
int voq_set_preset_depth(voq_device* d, unsigned i, float v) { return setField(d, kDepth, i, v); }
int voq_set_preset_immersion(voq_device* d, unsigned i, float v) { return setField(d, kImmersion, i, v); }
int voq_set_preset_clarity(voq_device* d, unsigned i, float v) { return setField(d, kClarity, i, v); }
int voq_set_preset_dynamic_range(voq_device* d, unsigned i, float v) {
  return setField(d, kDynamicRange, i, v);
}
int voq_set_preset_lowcut(voq_device* d, unsigned i, float hz) { return setField(d, kLowcut, i, hz); }
int voq_set_preset_bass_freq(voq_device* d, unsigned i, float hz) { return setField(d, kBassFreq, i, hz); }
int voq_set_preset_treble_freq(voq_device* d, unsigned i, float hz) {
  return setField(d, kTrebleFreq, i, hz);
}
int voq_set_preset_center_gain(voq_device* d, unsigned i, float db) {
  return setField(d, kCenterGain, i, db);
}
int voq_set_preset_gain(voq_device* d, unsigned i, float db) { return setField(d, kGain, i, db); }
int voq_set_preset_bass_gain(voq_device* d, unsigned i, float db) { return setField(d, kBassGain, i, db); }
int voq_set_preset_treble_gain(voq_device* d, unsigned i, float db) {
  return setField(d, kTrebleGain, i, db);
}
// The integer setters take the value before the index, the reverse of the float setters above.
// Both are plain numbers, so the compiler will not notice swapped arguments.
int voq_set_preset_broadcast(voq_device* d, int on, unsigned i) { return setField(d, kBroadcast, i, on); }
int voq_set_preset_wide_stereo(voq_device* d, int on, unsigned i) { return setField(d, kWideStereo, i, on); }
int voq_set_preset_orientation(voq_device* d, int value, unsigned i) {
  return setField(d, kOrientation, i, value);
}

int voq_set_preset_name(voq_device* device, const char* name, unsigned index) {
  // strnlen looks at no more than VOQ_NAME_SIZE bytes, so an overlong string is not scanned to its
  // end. A name that is too long is a bad argument, while one with unacceptable content is
  // reported on stderr and returns VOQ_FAILED.
  if (!name || index >= VOQ_MAX_PRESETS || strnlen(name, VOQ_NAME_SIZE) > VOQ_NAME_MAX_LENGTH)
    return VOQ_BAD_ARGUMENT;
  if (!nameAcceptable(name, kLongNameBytes)) {
    std::fprintf(stderr, "Error: invalid preset name (%u) '%s'.\n", index, name);
    return VOQ_FAILED;
  }
  uint8_t bytes[kLongNameBytes];
  const bool longNames = firmware(device) >= kLongNamesSince;
  // The text limit and the length sent differ for older firmware: 12 goes in as the limit here,
  // but 13 bytes are sent below.
  nameBytes(bytes, kLongNameBytes, name, longNames ? kLongNameBytes : kShortNameLength);
  return writeArgBytes(device, kName, static_cast<uint8_t>(index), bytes,
                       longNames ? kLongNameBytes : kShortNameBytes);
}

// Follows the chain from the current input to the preset assigned to that input, and sends the
// apply command only if it is the given one. For any other preset it returns VOQ_OK without a
// command.
int voq_apply_preset_if_active(voq_device* device, unsigned preset) {
  uint8_t input;
  uint8_t active;
  if (!readCurrentInput(device, &input) || !readArgByte(device, kInputPreset, input, &active))
    return VOQ_FAILED;
  // The number comes from the device, so it is checked even though it is only compared afterwards;
  // an impossible one is an error, not just a mismatch.
  if (active >= VOQ_MAX_PRESETS) {
    std::fprintf(stderr, "Error: invalid preset index (%d -> %d).\n", input, active);
    return VOQ_FAILED;
  }
  return active == preset ? command(device, kApplyPreset) : VOQ_OK;
}

int voq_get_presets(voq_device* device, voq_presets* presets) {
  if (!presets) return VOQ_BAD_ARGUMENT;
  uint8_t count;
  // The count is checked before it bounds the loop, which writes into the fixed array of the
  // record. A count of 0 is valid and yields an empty list.
  if (!readAtLeast(device, kPresetCount, &count, 1) || count > VOQ_MAX_PRESETS) return VOQ_FAILED;
  // Slots past the count stay zeroed, and the caller's record is replaced only when every preset
  // has been read.
  voq_presets read{};
  read.num_presets = count;
  for (unsigned i = 0; i < count; ++i) {
    const int result = voq_get_preset(device, &read.presets[i], i);
    if (result != VOQ_OK) return result;
  }
  *presets = read;
  return VOQ_OK;
}

int voq_set_presets(voq_device* device, const voq_presets* presets) {
  if (!presets) return VOQ_BAD_ARGUMENT;
  if (presets->num_presets > VOQ_MAX_PRESETS) return VOQ_FAILED;
  // Presets go out in index order, each complete with its own apply check, and the first error
  // ends the loop with the earlier presets already written. The device's own preset count is not
  // written.
  for (unsigned i = 0; i < presets->num_presets; ++i) {
    const int result = voq_set_preset(device, &presets->presets[i], i);
    if (result != VOQ_OK) return result;
  }
  return VOQ_OK;
}

}  // extern "C"
