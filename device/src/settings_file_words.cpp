// The choice words of the settings file and their lookup.

#include <cstring>

#include "settings_file_internal.h"

namespace voq {

namespace {

// Gives each numeric choice its word for the settings file and turns a word back into its number.
// The position of a word in its array is the number, so reordering or inserting words changes the
// meaning of files already written. Each array is wrapped in a table that carries its length,
// which the lookup and the section writers use as their limit. The lookup is exact, case included,
// and gives -1 for an unknown word.
constexpr const char* kSwitch[] = {"OFF", "ON"};
constexpr const char* kLimiter[] = {"OFF", "SUB ONLY", "ALL"};
constexpr const char* kPolarity[] = {"NORMAL", "INVERTED"};
constexpr const char* kSpeakerSize[] = {"LARGE", "SMALL 1", "SMALL 2"};
constexpr const char* kXoverOrder[] = {"OFF", "ORDER 2", "ORDER 3", "ORDER 4", "ORDER 2 ALT", "ORDER 4 ALT"};
constexpr const char* kPhono[] = {"MOVING COIL", "MOVING MAGNET", "MOVING COIL CUSTOM", "LINE"};
constexpr const char* kAnalogFilter[] = {"FLAT", "RIAA"};
constexpr const char* kUsbClass[] = {"1", "2"};
constexpr const char* kPreset[] = {"PRESET 1", "PRESET 2", "PRESET 3", "PRESET 4", "PRESET 5",
                                   "PRESET 6", "PRESET 7", "PRESET 8", "PRESET 9", "PRESET 10"};
constexpr const char* kHdmiShow[] = {"OFF", "HDMI 1", "HDMI 2", "HDMI 3", "HDMI 4"};
constexpr const char* kLineLevel[] = {"NORMAL", "HIGH"};
// The size is fixed here, so a missing word would leave a null entry at the end, which strcmp and
// printf cannot take.
constexpr const char* kEqType[VOQ_EQ_TYPES] = {
    "OFF",    "BELL",   "LOW SHELVING", "HIGH SHELVING", "LOW PASS", "HIGH PASS", "ALL PASS",
    "AP_1",   "LS_1",   "LS_3_A",       "LS_3_B",        "LS_4_A",   "LS_4_B",    "HS_1",
    "HS_3_A", "HS_3_B", "HS_4_A",       "HS_4_B",        "LP_1",     "LPLR_2",    "LP_3_A",
    "LP_3_B", "LP_4_A", "LP_4_B",       "HP_1",          "HPLR_2",   "HP_3_A",    "HP_3_B",
    "HP_4_A", "HP_4_B", "HP_Q",         "LS_Q",          "HS_Q"};

// N is deduced from the array, so the count follows when a word is added.
template <size_t N>
constexpr WordTable table(const char* const (&words)[N]) {
  return {words, static_cast<int>(N)};
}

}  // namespace

const WordTable kSwitchWords = table(kSwitch);
const WordTable kLimiterWords = table(kLimiter);
const WordTable kPolarityWords = table(kPolarity);
const WordTable kSpeakerSizeWords = table(kSpeakerSize);
const WordTable kXoverOrderWords = table(kXoverOrder);
const WordTable kPhonoWords = table(kPhono);
// Shares the array of kPhono but ends after two words, so "LINE" is not found through it.
const WordTable kPhonoWordsOld = {kPhono, 2};
const WordTable kAnalogFilterWords = table(kAnalogFilter);
const WordTable kUsbClassWords = table(kUsbClass);
const WordTable kPresetWords = table(kPreset);
const WordTable kHdmiShowWords = table(kHdmiShow);
const WordTable kLineLevelWords = table(kLineLevel);
const WordTable kEqTypeWords = table(kEqType);

int voq_config_choice_index(const char* text, const WordTable& table) {
  for (int i = 0; i < table.count; ++i)
    if (std::strcmp(text, table.words[i]) == 0) return i;
  return -1;
}

// Returns the number passed to name, not an offset from first: with first 3 and end 6, a match on
// the second try gives 4.
int voq_config_choice_index(const char* text, NameFunction name, int first, int end) {
  for (int i = first; i < end; ++i)
    if (std::strcmp(text, name(static_cast<unsigned>(i))) == 0) return i;
  return -1;
}

}  // namespace voq
