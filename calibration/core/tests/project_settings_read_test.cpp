// Reading the settings sections "format" to "noise" back: the round trip,
// and the reader's rules on small files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "project_file.h"
#include "project_file_fixture.h"

namespace {

using projectfiletest::IniText;
using projectfiletest::makeProject;
using projectfiletest::minimalSettings;
using projectfiletest::patternedProject;
using projectfiletest::written;

// A mask that includes all 64 possible entries; in a file it stands as 18446744073709551615.
constexpr uint64_t kAllBits = ~uint64_t{0};
using projectfiletest::kPattern;

// Adds to the scratch file fixture a call that goes from text to record in one step, for tests
// that need no notes.
class SettingsReader : public projectfiletest::ScratchFileTest {
 protected:
  int read(const std::string& text, ProjectState& state) {
    return readProjectSettings(file(text).c_str(), state);
  }
};

// Keys and section names in upper case.
std::string upperCaseKeys(const std::string& dump) {
  // Works on a copy, line by line. Values keep their case, because names and other texts must
  // still compare equal after the read.
  std::string text = dump;
  size_t lineStart = 0;
  while (lineStart < text.size()) {
    size_t end = text.find('\n', lineStart);
    // The last line may lack its newline; the end of the text then ends the line.
    if (end == std::string::npos) end = text.size();
    const size_t equals = text.find(" = ", lineStart);
    // The search for " = " does not stop at the line's end. A hit beyond it, or none at all, means
    // that this line has no key, and a section heading such as "[main]" is then turned to upper
    // case as a whole. "mean = Yes" becomes "MEAN = Yes".
    const size_t keyEnd = equals < end ? equals : end;
    // The parameter is unsigned char because toupper is undefined for negative values, which the
    // bytes of UTF-8 names can be where char is signed.
    std::transform(text.begin() + lineStart, text.begin() + keyEnd, text.begin() + lineStart,
                   [](unsigned char c) { return std::toupper(c); });
    lineStart = end + 1;
  }
  return text;
}

// What the settings sections hold, read into a record of other bytes,
// writes the same text again. The current DspParams comes from the mixer
// sections, so the record starts with it.
TEST_F(SettingsReader, ReadsBackEverythingItWrote) {
  // The comparison goes by text, not by bytes: two records count as the same when they write the
  // same settings. Members that are derived or not saved are therefore checked one by one below.
  auto original = makeProject();
  original->format.speaker_format.sub = 0;  // follows the subwoofer map
  // Set in the original but expected to be 0 after the read, while the two texts still agree: the
  // switch is not carried over by a save.
  original->main.eq_edit = 1;
  const std::string text = written(writeProjectSettings, *original);

  // Starting from a record full of pattern bytes makes a field that the reader forgets to fill
  // write a different text.
  auto read = patternedProject(kPattern);
  read->dsp = original->dsp;
  // The local variable read hides the fixture's method of that name, hence the explicit this.
  ASSERT_EQ(this->read(text, *read), 0);
  EXPECT_EQ(projectfiletest::firstDifference(text, written(writeProjectSettings, *read)), "");
  // The file was written with the switch at 0, so the 1 found here comes from the subwoofer map.
  EXPECT_EQ(read->format.speaker_format.sub, 1);
  EXPECT_EQ(read->main.eq_edit, 0);
  EXPECT_STREQ(read->measurement.names_spk[2], "Subwoofer in the corner!");
  EXPECT_EQ(read->measurement.subs, original->measurement.subs);
  // Fields without keys keep what the record held.
  EXPECT_EQ(read->measurement.input_device_index, 0x5a5a5a5a);
  // The first impulse-response sample has no key either, so the pattern is still there.
  EXPECT_EQ(read->ir_origin_ms, 0x5a5a5a5a);
}

// One text is read twice, once with its keys in upper case, and the results are compared as whole
// records.
TEST_F(SettingsReader, MatchesKeysWithoutRegardToCase) {
  const auto original = makeProject();
  const std::string text = written(writeProjectSettings, *original);
  // Both records start from the same pattern, so the bytes that the reader leaves alone, padding
  // included, agree as well and memcmp can cover everything.
  auto lower = patternedProject(kPattern);
  auto upper = patternedProject(kPattern);
  ASSERT_EQ(read(text, *lower), 0);
  ASSERT_EQ(read(upperCaseKeys(text), *upper), 0);
  EXPECT_EQ(std::memcmp(lower.get(), upper.get(), sizeof(ProjectState)), 0);
}

// One row per rule: the minimal file changed by `edit`, the result and what
// the record holds afterwards. The record starts with every byte 0x5a.
struct ReaderRule {
  const char* label;
  // Changes the minimal file, which by itself reads without an error, so a failure comes from this
  // edit.
  std::function<void(IniText&)> edit;
  // What the reader returns: 0 when the file was taken, 1 when a required key is missing or bad.
  int result;
  // Runs for refused files too, so a rule can state what was stored before or after the failure.
  std::function<void(const ProjectState&)> check;
};

// The smallest valid loudspeaker: a count above 0 makes the output and the name of each counted
// loudspeaker required. Keys count from 1 and the arrays from 0, so chmap_spk_1 lands in
// chmap_spk[0].
void oneLoudspeaker(IniText& ini) {
  ini.set("measurement:nchan_spk", "1")
      .set("measurement:chmap_spk_1", "4")
      .set("measurement:names_spk_1", "L");
}

// A counted position needs a name but, unlike a loudspeaker, no output.
void oneMicrophone(IniText& ini) {
  ini.set("measurement:nchan_mic", "1").set("measurement:names_mic_1", "M");
}

// What an int32 of the patterned record holds until something is stored in it: four bytes of 0x5a.
const int32_t kUntouched = 0x5a5a5a5a;

// Each row stands alone on a fresh file and record, so the order of the rows does not matter. Many
// rows come in pairs that show a rule on both sides of its limit.
const ReaderRule kReaderRules[] = {
    {"no loudspeakers and no microphone positions", [](IniText&) {}, 0,
     [](const ProjectState& s) {
       // A count of 0 is valid, and the sections after it are still read, as the gain from "noise"
       // shows.
       EXPECT_EQ(s.measurement.nchan_spk, 0);
       EXPECT_EQ(s.format.software_type, 16000);
       EXPECT_FLOAT_EQ(s.dsp.gain_dB, -6.0f);
     }},
    {"masks read all 64 bits",
     [](IniText& f) {
       // The first value is bit 63 alone, the second all 64 bits. Both lie beyond a signed 64-bit
       // integer, and the second has no exact double, so a mask read through either type would
       // come out wrong.
       f.set("main:spk_include", "9223372036854775808").set("main:mic_include", "18446744073709551615");
     },
     0,
     [](const ProjectState& s) {
       EXPECT_EQ(s.main.spk_include, uint64_t{1} << 63);
       EXPECT_EQ(s.main.mic_include, kAllBits);
     }},
    {"the subwoofer switch follows the subwoofer map", [](IniText& f) { f.set("format:voq_sub_map", "128"); },
     0, [](const ProjectState& s) { EXPECT_EQ(s.format.speaker_format.sub, 1); }},
    {"no subwoofer map, no subwoofer", [](IniText&) {}, 0,
     [](const ProjectState& s) { EXPECT_EQ(s.format.speaker_format.sub, 0); }},
    {"booleans by their first character",
     [](IniText& f) {
       // "Yes" is on by its Y and "false" off by its f; "10" is on because only its 1 is looked
       // at.
       f.set("overview:mean", "Yes").set("overview:phantom", "false").set("detail:mic_mean_plot", "10");
     },
     0,
     [](const ProjectState& s) {
       EXPECT_EQ(s.overview.mean, 1);
       EXPECT_EQ(s.overview.phantom, 0);
       EXPECT_EQ(s.detail.mic_mean_plot, 1);
     }},
    {"a boolean of 2 is off", [](IniText& f) { f.set("overview:mean", "2"); }, 0,
     [](const ProjectState& s) { EXPECT_EQ(s.overview.mean, 0); }},
    {"names end at ; and #",
     [](IniText& f) { f.set("main:preset_name_1", "Late;night").set("main:preset_name_2", "Day#time"); }, 0,
     [](const ProjectState& s) {
       // Both characters begin a comment in the file's format, so the rest of the line is not part
       // of the value.
       EXPECT_STREQ(s.main.preset_name[0], "Late");
       EXPECT_STREQ(s.main.preset_name[1], "Day");
     }},
    {"names are cut to 24 characters",
     [](IniText& f) { f.set("main:spk_group_name_3", "A name of thirty characters!!!"); }, 0,
     [](const ProjectState& s) { EXPECT_STREQ(s.main.spk_group_name[2], "A name of thirty charact"); }},
    {"a required key holding the missing mark", [](IniText& f) { f.set("measurement:sweep_len_s", "-1000"); },
     1, [](const ProjectState& s) { EXPECT_EQ(s.measurement.sweep_len_s, -1000.0f); }},
    {"one loudspeaker", oneLoudspeaker, 0,
     [](const ProjectState& s) {
       // The output is taken as written, counting from 0.
       EXPECT_EQ(s.measurement.chmap_spk[0], 4);
       EXPECT_STREQ(s.measurement.names_spk[0], "L");
       // The count is 1, so the second entry is left alone and not filled with a default.
       EXPECT_EQ(s.measurement.chmap_spk[1], kUntouched);
       // Missing per-loudspeaker keys: low cut and headphone gain 0,
       // azimuth and elevation kept.
       EXPECT_EQ(s.measurement.low_cut_spk_Hz[0], 0.0f);
       EXPECT_EQ(s.dsp.spk_gain[0], 0.0f);
       // The float made of the pattern's bytes. It is a finite number, so comparing with == works;
       // a NaN pattern would not equal itself.
       float untouched;
       std::memset(&untouched, kPattern, sizeof untouched);
       EXPECT_EQ(s.noise.spk_azi[0][0], untouched);
       // The last of the ten columns, to show that the whole row was kept and not just its first
       // entry.
       EXPECT_EQ(s.noise.spk_ele[0][9], untouched);
     }},
    {"a loudspeaker without a name",
     [](IniText& f) {
       // Starts from a complete loudspeaker, so the missing name is the only reason for the
       // failure.
       oneLoudspeaker(f);
       f.remove("measurement:names_spk_1");
     },
     1, [](const ProjectState&) {}},
    {"the channel map stops at its first missing entry",
     [](IniText& f) {
       // Entry 2 is left out. Entry 1 is stored, entry 2 becomes the missing mark -1000, and entry
       // 3 is not looked at although the file has it, so its slot keeps the pattern.
       f.set("measurement:nchan_spk", "3")
           .set("measurement:chmap_spk_1", "5")
           .set("measurement:chmap_spk_3", "7");
     },
     1,
     [](const ProjectState& s) {
       EXPECT_EQ(s.measurement.chmap_spk[0], 5);
       EXPECT_EQ(s.measurement.chmap_spk[1], -1000);
       EXPECT_EQ(s.measurement.chmap_spk[2], kUntouched);
       // Reading went on with the single keys of the section.
       EXPECT_FLOAT_EQ(s.measurement.sfreq_Hz, 48000.0f);
     }},
    {"an old level offset gives position 1 its level",
     [](IniText& f) {
       // Position 1 has no mic_calibrator_1 here, which is the condition for the old offset to be
       // used. The next rule sets that key, and the offset is then passed over.
       oneMicrophone(f);
       f.set("measurement:spl_calibrator", "100").set("measurement:spl_offset", "30");
     },
     0, [](const ProjectState& s) { EXPECT_FLOAT_EQ(s.measurement.mic_calibrator[0], 64.0f); }},
    {"an old level offset does not replace a level",
     [](IniText& f) {
       oneMicrophone(f);
       f.set("measurement:mic_calibrator_1", "-20").set("measurement:spl_offset", "30");
     },
     0, [](const ProjectState& s) { EXPECT_FLOAT_EQ(s.measurement.mic_calibrator[0], -20.0f); }},
    {"an old level offset of 20 or less is no level",
     [](IniText& f) {
       // 20 is the highest offset that is still ignored. The position gets -120, the level of one
       // that has none, and the file is not refused.
       oneMicrophone(f);
       f.set("measurement:spl_offset", "20");
     },
     0, [](const ProjectState& s) { EXPECT_FLOAT_EQ(s.measurement.mic_calibrator[0], -120.0f); }},
    {"the old window keys",
     [](IniText& f) {
       // The old keys give a start and a length, so the stop is their sum: 5 + 100 = 105 for the
       // analysis window and -3 + 40 = 37 for the time domain.
       f.set("main:ir_offset_ms", "5").set("main:ir_len_ms", "100");
       f.set("timedomain:ir_offset_ms", "-3").set("timedomain:ir_len_ms", "40");
     },
     0,
     [](const ProjectState& s) {
       EXPECT_FLOAT_EQ(s.main.ir_start_ms, 5.0f);
       EXPECT_FLOAT_EQ(s.main.ir_stop_ms, 105.0f);
       EXPECT_FLOAT_EQ(s.time_domain.ir_start_ms, -3.0f);
       EXPECT_FLOAT_EQ(s.time_domain.ir_stop_ms, 37.0f);
       // The auralization window defaults to the analysis window.
       EXPECT_FLOAT_EQ(s.noise.auralization_ir_start_ms, 5.0f);
       EXPECT_FLOAT_EQ(s.noise.auralization_ir_stop_ms, 105.0f);
     }},
    {"the current window keys win over the old ones",
     [](IniText& f) {
       // Taken from the old keys the window would be 50 to 550, so the values 1 and 2 below show
       // which pair was used.
       f.set("main:ir_start_ms", "1").set("main:ir_stop_ms", "2");
       f.set("main:ir_offset_ms", "50").set("main:ir_len_ms", "500");
     },
     0,
     [](const ProjectState& s) {
       EXPECT_FLOAT_EQ(s.main.ir_start_ms, 1.0f);
       EXPECT_FLOAT_EQ(s.main.ir_stop_ms, 2.0f);
     }},
    {"no window keys give the windows of a new project", [](IniText&) {}, 0,
     [](const ProjectState& s) {
       // The stop of the analysis window equals the longest response, 600 by default; the time
       // domain has a fixed 0 to 20. The next rule shows the link by lowering the longest
       // response.
       EXPECT_FLOAT_EQ(s.main.ir_start_ms, 0.0f);
       EXPECT_FLOAT_EQ(s.main.ir_stop_ms, 600.0f);
       EXPECT_FLOAT_EQ(s.time_domain.ir_start_ms, 0.0f);
       EXPECT_FLOAT_EQ(s.time_domain.ir_stop_ms, 20.0f);
       EXPECT_FLOAT_EQ(s.main.ir_len_max_ms, 600.0f);
     }},
    {"an old offset without a length gives the window of a new project",
     [](IniText& f) { f.set("main:ir_offset_ms", "5").set("main:ir_len_max_ms", "300"); }, 0,
     [](const ProjectState& s) {
       // Without a length the old start of 5 has no stop to go with it, so it is dropped too. The
       // default window then ends at this file's longest response, 300 and not 600.
       EXPECT_FLOAT_EQ(s.main.ir_start_ms, 0.0f);
       EXPECT_FLOAT_EQ(s.main.ir_stop_ms, 300.0f);
     }},
    {"a missing room has every loudspeaker",
     [](IniText& f) { f.set("measurement:nrooms", "2").set("measurement:rooms_1", "5"); }, 0,
     [](const ProjectState& s) {
       // The value 5 is bits 0 and 2, the first and third loudspeaker. The second room is counted
       // but has no key, and the third lies beyond the count and keeps the pattern.
       EXPECT_EQ(s.measurement.rooms[0], 5u);
       EXPECT_EQ(s.measurement.rooms[1], kAllBits);
       EXPECT_EQ(s.measurement.rooms[2], 0x5a5a5a5a5a5a5a5au);
     }},
    {"defaults of missing keys", [](IniText&) {}, 0,
     [](const ProjectState& s) {
       // The first two presets, the first three links and the first four auralizations are on by
       // default. The tables spell out all ten entries, so a default that is applied to too many
       // of them fails as well.
       const int presetOn[] = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
       const int linkShow[] = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
       const int auralizationOn[] = {1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
       for (int k = 0; k < 10; ++k) {
         EXPECT_EQ(s.main.preset_on[k], presetOn[k]) << k;
         EXPECT_EQ(s.main.spk_auto_link_show[k], linkShow[k]) << k;
         EXPECT_EQ(s.noise.auralization_on[k], auralizationOn[k]) << k;
       }
       EXPECT_STREQ(s.main.spk_auto_link_name[0], "Link Channels 1");
       // Default names count from 1, so index 27 carries 28. Checking a late entry shows that the
       // numbering follows the index.
       EXPECT_STREQ(s.main.spk_group_name[27], "Group 28");
       EXPECT_STREQ(s.main.mic_group_name[0], "Group 1");
       EXPECT_STREQ(s.main.preset_name[9], "Preset 10");
       EXPECT_STREQ(s.main.gui_preset_name[13], "Selection 14");
       EXPECT_STREQ(s.noise.auralization_name[2], "Auralization 3");
       // The value 3 is bits 0 and 1, the first two loudspeakers. The sixth group stands for the
       // others here.
       EXPECT_EQ(s.main.spk_group[5], 3u);
       // -1 means that nothing is selected, which sets it apart from index 0, the first entry.
       EXPECT_EQ(s.main.preset, -1);
       EXPECT_EQ(s.main.eq_select, -1);
       // One value for each of the four clarity bands; the early reflection time is 40 in all of
       // them.
       const float rGain[] = {-3, -4, -5, -6}, rt60[] = {800, 600, 400, 300};
       for (int b = 0; b < 4; ++b) {
         EXPECT_FLOAT_EQ(s.dsp.er_ms[b], 40.0f);
         EXPECT_FLOAT_EQ(s.dsp.r_gain_dB[b], rGain[b]);
         EXPECT_FLOAT_EQ(s.dsp.r_rt60_ms[b], rt60[b]);
       }
       EXPECT_EQ(s.dsp.clarity_tuning, 0);
       EXPECT_EQ(s.clarity.legend, 17);
       EXPECT_EQ(s.clarity.spk_include, 3u);
     }},
    {"upmix defaults", [](IniText&) {}, 0,
     [](const ProjectState& s) {
       // These fields belong to the mixer record, but their keys sit in the settings sections, so
       // the settings reader has to fill them even when the file has none of the keys.
       const DspParams& d = s.dsp;
       EXPECT_EQ(d.apply_kestrova, 0);
       EXPECT_FLOAT_EQ(d.center, 1.0f);
       EXPECT_FLOAT_EQ(d.center_gain_dB, 0.0f);
       EXPECT_FLOAT_EQ(d.lfe_gain_dB, 0.0f);
       EXPECT_FLOAT_EQ(d.depth, 0.5f);
       EXPECT_FLOAT_EQ(d.immersion, 0.5f);
       EXPECT_FLOAT_EQ(d.immersion_high, 0.5f);
       EXPECT_FLOAT_EQ(d.immersion_size, 0.5f);
       // The expected value is written to seven digits, hence the tolerance.
       EXPECT_NEAR(d.clarity, 0.3076923, 1e-7);
       EXPECT_EQ(d.mono_upmix, 0);
       EXPECT_EQ(d.trm_on, 1);
       EXPECT_EQ(d.center_eq, 0);
       EXPECT_EQ(d.bass2center, 0);
       EXPECT_EQ(d.center_xo, 2);
       EXPECT_FLOAT_EQ(d.center_xo_Hz, 105.0f);
       EXPECT_EQ(d.broadcast_upmix, 0);
       EXPECT_EQ(d.clarity_res, 1);
       EXPECT_EQ(d.center_in_dmx, 1);
       EXPECT_EQ(d.spk_L, 1u);
       EXPECT_EQ(d.spk_R, 2u);
       EXPECT_FLOAT_EQ(d.hp_immersive_on_gain, 0.0f);
     }},
    {"without noise:gain_dB the file is read to its end",
     [](IniText& f) { f.remove("noise:gain_dB").set("noise:hp_eq_hs_dB", "7.5"); }, 1,
     [](const ProjectState& s) {
       // This key comes after the missing gain. Finding its value shows that a missing required
       // key makes the result 1 but does not end the reading, and the gain itself is left at the
       // mark -1000.
       EXPECT_FLOAT_EQ(s.noise.hp_eq_hs_dB, 7.5f);
       EXPECT_FLOAT_EQ(s.dsp.gain_dB, -1000.0f);
     }},
    {"link entries are skipped after a missing required key",
     [](IniText& f) {
       // The loudspeaker is there so that a link entry exists to be read; the removed smoothing
       // key is what keeps it from being stored.
       oneLoudspeaker(f);
       f.remove("main:smoothing").set("main:spk_auto_link_1_1", "2");
     },
     1,
     [](const ProjectState& s) {
       EXPECT_EQ(s.main.spk_auto_link[0][0], kUntouched);
       // Only the link entries are skipped; the defaults of the links' switches are still filled
       // in.
       EXPECT_EQ(s.main.spk_auto_link_show[0], 1);
     }},
    {"link entries are read",
     [](IniText& f) {
       // The same link entry as in the rule before, but with no required key missing, so it is
       // stored.
       oneLoudspeaker(f);
       f.set("main:spk_auto_link_1_1", "2");
     },
     0, [](const ProjectState& s) { EXPECT_EQ(s.main.spk_auto_link[0][0], 2); }},
};

// Runs the table above. The rule's label goes into each failure message, since all rows fail on
// the same source lines.
TEST_F(SettingsReader, FollowsItsRules) {
  for (const ReaderRule& rule : kReaderRules) {
    SCOPED_TRACE(rule.label);
    IniText ini = minimalSettings();
    rule.edit(ini);
    // A new patterned record for each rule; reusing one would let values from an earlier file pass
    // for kept or default ones.
    auto state = patternedProject(kPattern);
    EXPECT_EQ(read(ini.text(), *state), rule.result);
    rule.check(*state);
  }
}

// Each required key missing fails the file; what was read before it stays.
TEST_F(SettingsReader, FailsWithoutEachRequiredKey) {
  // Each key is taken out of the minimal file by itself, so the problem text must name exactly
  // that one.
  const char* required[] = {"format:software_type",
                            "format:software_fileversion",
                            "format:voq_speaker_fmt",
                            "measurement:nchan_mic",
                            "measurement:nchan_spk",
                            "measurement:subs",
                            "measurement:sweep_len_s",
                            "measurement:sfreq_Hz",
                            "measurement:spk_test_sweep",
                            "main:spk_include",
                            "main:mic_include",
                            "main:smoothing",
                            "overview:mic",
                            "overview:mean",
                            "overview:phantom",
                            "detail:mic_plot",
                            "detail:mic_mean_plot",
                            "detail:eq_plot",
                            "timedomain:mic",
                            "noise:type",
                            "noise:gain_dB"};
  for (const char* key : required) {
    SCOPED_TRACE(key);
    IniText ini = minimalSettings();
    ini.remove(key);
    auto state = patternedProject(kPattern);
    ProjectReadNotes notes;
    EXPECT_EQ(readProjectSettings(file(ini.text()).c_str(), *state, &notes), 1);
    // The reader reports the key in its section:name form, the same form in which the table lists
    // it.
    EXPECT_EQ(notes.problem, "The key \"" + std::string(key) + "\" is missing.");
    // software_type is the exception because it is the key left out in that round. In the other
    // rounds its value has to be there, although the file as a whole was refused.
    if (std::strcmp(key, "format:software_type") != 0) {
      EXPECT_EQ(state->format.software_type, 16000);
    }
  }
}

// A file that is not there is refused with why, one that cannot be parsed
// as no project.
TEST_F(SettingsReader, FailsOnAFileItCannotLoad) {
  const std::string missing = scratch_.path("missing.voqc");
  // The heading lacks its closing bracket, so the file exists but cannot be parsed.
  ASSERT_TRUE(testsupport::writeFile(scratch_.path("broken.voqc"), "[format\n"));
  for (const auto& [path, problem] :
       {std::pair{missing, missing + " is not there."},
        std::pair{scratch_.path("broken.voqc"), std::string("The file cannot be read as a project.")}}) {
    auto state = patternedProject(kPattern);
    // The capture has to start before the read and is ended by the check below, once in each
    // round.
    testing::internal::CaptureStderr();
    ProjectReadNotes notes;
    EXPECT_EQ(readProjectSettings(path.c_str(), *state, &notes), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Error: could not load config file.\n"),
              std::string::npos);
    // The record must not be touched when there is nothing to read from; even the first key still
    // holds the pattern.
    EXPECT_EQ(state->format.software_type, kUntouched);
    EXPECT_EQ(notes.problem, problem);
  }
}

// A number is read only when its whole text is one in base 10 (blanks
// around it aside): anything else is no number, which gives the key's
// default with a note, or fails the file for a required key.
TEST_F(SettingsReader, ReadsANumberOnlyWhenItsWholeTextIsOneInBase10) {
  using Field = std::function<double(const ProjectState&)>;
  // The fields have different types and are compared as double, which holds each int and each
  // 32-bit map exactly.
  const Field preset = [](const ProjectState& s) { return s.main.preset; };  // an int, default -1
  const Field map = [](const ProjectState& s) { return s.format.speaker_format.fl_map; };  // default 0
  const Field maxDb = [](const ProjectState& s) { return s.main.max_dB; };  // -40 to 20, default 0
  // A 64-bit mask can lose its low bits in a double. The expected value for all bits set goes
  // through the same conversion, so the two still agree.
  const Field group = [](const ProjectState& s) { return static_cast<double>(s.main.spk_group[0]); };
  // The rows cover four kinds of number. A leading zero does not mean octal, so "010" is 10. The
  // limits are tried one step too far: 2147483648 for an int, 4294967296 for a 32-bit map and
  // 18446744073709551616 for a 64-bit mask. A map takes "-1" as all 32 bits set, while a 64-bit
  // mask refuses it and gets its default 3.
  const struct {
    const char* key;
    const char* text;
    Field field;
    double value;
    // Tells a value that was read from a default that happens to be equal: the quoted "  -1  " and
    // the unreadable "abc" both give -1 for the preset, but only the second is noted.
    bool noted;
  } rows[] = {
      {"main:preset", "12", preset, 12, false},
      {"main:preset", "+7", preset, 7, false},
      {"main:preset", "\"  -1  \"", preset, -1, false},
      {"main:preset", "010", preset, 10, false},
      {"main:preset", "abc", preset, -1, true},
      {"main:preset", "12x", preset, -1, true},
      {"main:preset", "0x10", preset, -1, true},
      {"main:preset", "1e3", preset, -1, true},
      {"main:preset", "12.0", preset, -1, true},
      {"main:preset", "1 2", preset, -1, true},
      {"main:preset", "\"\"", preset, -1, true},
      {"main:preset", "2147483648", preset, -1, true},
      {"format:voq_fl_map", "-1", map, 4294967295.0, false},
      {"format:voq_fl_map", "4294967295", map, 4294967295.0, false},
      {"format:voq_fl_map", "4294967296", map, 0, true},
      {"format:voq_fl_map", "0x10", map, 0, true},
      {"main:max_dB", "1e1", maxDb, 10, false},
      {"main:max_dB", "-.5", maxDb, -0.5, false},
      {"main:max_dB", "5.", maxDb, 5, false},
      {"main:max_dB", "1,5", maxDb, 0, true},
      {"main:max_dB", "12dB", maxDb, 0, true},
      {"main:max_dB", "0x10", maxDb, 0, true},
      {"main:max_dB", "1e", maxDb, 0, true},
      {"main:max_dB", "infinity", maxDb, 0, true},
      {"main:spk_group_1", "18446744073709551615", group, static_cast<double>(kAllBits), false},
      {"main:spk_group_1", "+5", group, 5, false},
      {"main:spk_group_1", "-1", group, 3, true},
      {"main:spk_group_1", "18446744073709551616", group, 3, true},
      {"main:spk_group_1", "0x3", group, 3, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.key) + " = " + row.text);
    IniText ini = minimalSettings();
    ini.set(row.key, row.text);
    auto state = patternedProject(kPattern);
    ProjectReadNotes notes;
    // None of these keys is required, so even an unreadable text must not fail the file.
    ASSERT_EQ(readProjectSettings(file(ini.text()).c_str(), *state, &notes), 0);
    EXPECT_EQ(row.field(*state), row.value);
    // The whole list is compared, so a note about a key that the row did not touch fails the test
    // too.
    EXPECT_EQ(notes.replaced, row.noted ? std::vector<std::string>{row.key} : std::vector<std::string>{});
  }
  // The count is a required key without a default, so the kind of text that was replaced above
  // refuses the file here.
  for (const char* text : {"abc", "12x", "010x", "0x1", "1e3"}) {
    SCOPED_TRACE(text);
    IniText ini = minimalSettings();
    ini.set("measurement:nchan_mic", text);
    auto state = patternedProject(kPattern);
    ProjectReadNotes notes;
    EXPECT_EQ(readProjectSettings(file(ini.text()).c_str(), *state, &notes), 1);
    // The key is there but unreadable, and the message says so; a key that is left out gets "is
    // missing" instead.
    EXPECT_EQ(notes.problem, "The key \"measurement:nchan_mic\" is not a number.");
  }
}

// Five loudspeakers on outputs 1 to 5 of an 8-output box, three positions.
void fiveLoudspeakersThreePositions(IniText& ini) {
  // Sets the counts first and then the keys that they make required, so the file stays valid. Type
  // 8000 limits the outputs to 0 to 7, where the minimal file's 16000 allows 0 to 15.
  ini.set("format:software_type", "8000").set("measurement:nchan_spk", "5").set("measurement:nchan_mic", "3");
  // Names and keys count from 1 but outputs from 0, so loudspeaker 1 is on output 0 and
  // loudspeaker 5 on output 4.
  for (int i = 1; i <= 5; ++i)
    ini.set("measurement:chmap_spk_" + std::to_string(i), std::to_string(i - 1))
        .set("measurement:names_spk_" + std::to_string(i), "L" + std::to_string(i));
  for (int i = 1; i <= 3; ++i) ini.set("measurement:names_mic_" + std::to_string(i), "P" + std::to_string(i));
}

// Selections and masks of loudspeakers and positions are held to the
// project's own counts, outputs to its box's; the notes name each key.
TEST_F(SettingsReader, HoldsSelectionsToTheProjectsOwnCounts) {
  // Five loudspeakers allow the indices 0 to 4 and three positions 0 to 2. The overview takes 3 as
  // well, one past the last position, for the mean; the time domain view has no mean and refuses
  // 3. An index outside its range falls back to 0 and not to the nearest valid one.
  const struct {
    const char* key;
    const char* text;
    std::function<double(const ProjectState&)> field;
    // For the masks: 48 is bits 4 and 5, and only bit 4 is among five loudspeakers, which leaves
    // 16; 33 is bits 0 and 5 and leaves 1. A mic_include of 8 is bit 3 alone, which names none of
    // three positions, so it becomes 7, all of them. A spk_include of 0 becomes 31 in the same
    // way.
    double value;
  } rows[] = {
      {"noise:mic_L_1", "3", [](const ProjectState& s) { return s.noise.mic_L[0]; }, 0},
      {"noise:mic_R_10", "2", [](const ProjectState& s) { return s.noise.mic_R[9]; }, 2},
      {"noise:spk_select", "15", [](const ProjectState& s) { return s.noise.spk_select; }, 0},
      {"noise:spk_select", "4", [](const ProjectState& s) { return s.noise.spk_select; }, 4},
      {"distortion:spk", "5", [](const ProjectState& s) { return s.distortion.spk; }, 0},
      {"distortion:mic", "3", [](const ProjectState& s) { return s.distortion.mic; }, 0},
      {"main:spk_select", "5", [](const ProjectState& s) { return s.main.spk_select; }, 0},
      {"main:gui_preset_ref_1", "3", [](const ProjectState& s) { return s.main.gui_preset_ref[0]; }, 0},
      {"overview:mic", "3", [](const ProjectState& s) { return s.overview.mic; }, 3},  // the mean
      {"overview:mic", "4", [](const ProjectState& s) { return s.overview.mic; }, 0},
      {"waterfall:mic", "4", [](const ProjectState& s) { return s.waterfall.mic; }, 0},
      {"clarity:mic", "4", [](const ProjectState& s) { return s.clarity.mic; }, 0},
      {"timedomain:mic", "3", [](const ProjectState& s) { return s.time_domain.mic; }, 0},
      {"measurement:gain_mic_idx", "3", [](const ProjectState& s) { return s.measurement.gain_mic_idx; }, 0},
      {"measurement:spk_test_sweep", "5", [](const ProjectState& s) { return s.measurement.spk_test_sweep; },
       0},
      {"measurement:ch_cp_src_1", "5", [](const ProjectState& s) { return s.measurement.ch_cp_src[0]; }, 0},
      {"measurement:room", "1", [](const ProjectState& s) { return s.measurement.room; }, 0},
      // Masks: bits beyond the loudspeakers are dropped.
      {"measurement:subs", "48", [](const ProjectState& s) { return s.measurement.subs; }, 16},
      {"measurement:ch_cp_2", "33", [](const ProjectState& s) { return s.measurement.ch_cp[1]; }, 1},
      // A selection of none of the entries includes them all.
      {"main:mic_include", "8", [](const ProjectState& s) { return s.main.mic_include; }, 7},
      {"main:spk_include", "0", [](const ProjectState& s) { return s.main.spk_include; }, 31},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.key) + " = " + row.text);
    IniText ini = minimalSettings();
    fiveLoudspeakersThreePositions(ini);
    // Comes after the helper, so a row can replace a key that the helper has set.
    ini.set(row.key, row.text);
    auto state = patternedProject(kPattern);
    ProjectReadNotes notes;
    ASSERT_EQ(readProjectSettings(file(ini.text()).c_str(), *state, &notes), 0);
    EXPECT_EQ(row.field(*state), row.value);
    // Whether a note is due follows from the row itself: if the expected value prints as the text
    // in the file, nothing was replaced. "noise:spk_select" at 4 is kept, at 15 it becomes 0 and
    // is noted.
    const bool kept = std::to_string(static_cast<int64_t>(row.value)) == row.text;
    EXPECT_EQ(notes.replaced, kept ? std::vector<std::string>{} : std::vector<std::string>{row.key});
  }

  // A selection that includes entries beyond the counts (the group "All")
  // stays as it is.
  IniText all = minimalSettings();
  fiveLoudspeakersThreePositions(all);
  // 12 is bits 2 and 3. Bit 2 is the third position, so the selection includes something and is
  // left whole; bit 3 is not cut off, as it would be in the subwoofer mask.
  all.set("main:spk_include", "18446744073709551615").set("main:mic_include", "12");
  auto state = patternedProject(kPattern);
  ProjectReadNotes notes;
  ASSERT_EQ(readProjectSettings(file(all.text()).c_str(), *state, &notes), 0);
  EXPECT_EQ(state->main.spk_include, kAllBits);
  EXPECT_EQ(state->main.mic_include, 12u);
  // Keeping the extra bits is not a replacement, so there is nothing to note.
  EXPECT_TRUE(notes.replaced.empty());

  // An output beyond the project's box refuses the file.
  IniText beyond = minimalSettings();
  fiveLoudspeakersThreePositions(beyond);
  // The highest output of this box is 7, so 8 is the first that is too high. An output is not
  // replaced like a selection, since another one would send the signal elsewhere.
  beyond.set("measurement:chmap_spk_2", "8");
  EXPECT_EQ(readProjectSettings(file(beyond.text()).c_str(), *state, &notes), 1);
  EXPECT_EQ(notes.problem, "The key \"measurement:chmap_spk_2\" must be 0 to 7.");
}

// A required key that only chooses what the program shows (a view's
// position, mean, switch or smoothing, the Tuning page's selections, the
// loudspeaker of the test sweep, the test signal) takes its replacement
// when it is no number, as a value outside its range does, and the notes
// name it. One that defines the data (the format, a count, an output, the
// subwoofers, a length, the rate) or sets a level refuses the file.
TEST_F(SettingsReader, ReplacesAChoiceThatIsNoNumberAndRefusesDataThatIsNone) {
  // The replacement is what the field gets for an unreadable text. For the two selections it is
  // all the entries of this project: 31 is five loudspeakers and 7 is three positions.
  const struct {
    const char* key;
    std::function<double(const ProjectState&)> field;
    double replacement;
  } choices[] = {
      {"measurement:spk_test_sweep", [](const ProjectState& s) { return s.measurement.spk_test_sweep; }, 0},
      {"main:spk_include", [](const ProjectState& s) { return s.main.spk_include; }, 31},
      {"main:mic_include", [](const ProjectState& s) { return s.main.mic_include; }, 7},
      {"main:smoothing", [](const ProjectState& s) { return s.main.smoothing; }, 1},
      {"overview:mic", [](const ProjectState& s) { return s.overview.mic; }, 0},
      {"overview:mean", [](const ProjectState& s) { return s.overview.mean; }, 0},
      {"overview:phantom", [](const ProjectState& s) { return s.overview.phantom; }, 0},
      {"detail:mic_plot", [](const ProjectState& s) { return s.detail.mic_plot; }, 1},
      {"detail:mic_mean_plot", [](const ProjectState& s) { return s.detail.mic_mean_plot; }, 0},
      {"detail:eq_plot", [](const ProjectState& s) { return s.detail.eq_plot; }, 1},
      {"timedomain:mic", [](const ProjectState& s) { return s.time_domain.mic; }, 0},
      {"noise:type", [](const ProjectState& s) { return s.noise.type; }, signalTypePinkNoise},
  };
  for (const auto& choice : choices) {
    SCOPED_TRACE(choice.key);
    IniText ini = minimalSettings();
    fiveLoudspeakersThreePositions(ini);
    ini.set(choice.key, "abc");
    auto state = patternedProject(kPattern);
    ProjectReadNotes notes;
    // These keys are required, and leaving one out fails the file. With an unreadable text it is
    // still taken, and the problem is printed should that change.
    ASSERT_EQ(readProjectSettings(file(ini.text()).c_str(), *state, &notes), 0) << notes.problem;
    EXPECT_EQ(choice.field(*state), choice.replacement);
    // The user learns of the replacement only through this note, because the result is 0.
    EXPECT_EQ(notes.replaced, std::vector<std::string>{choice.key});
  }
  for (const char* key :
       {"format:software_type", "format:software_fileversion", "format:voq_speaker_fmt",
        "measurement:nchan_mic", "measurement:nchan_spk", "measurement:chmap_spk_2", "measurement:subs",
        "measurement:sweep_len_s", "measurement:sfreq_Hz", "noise:gain_dB"}) {
    SCOPED_TRACE(key);
    IniText ini = minimalSettings();
    fiveLoudspeakersThreePositions(ini);
    // Replaces the valid text that the helper or the minimal file gave the key, so the key is
    // present and only its value is bad.
    ini.set(key, "abc");
    auto state = patternedProject(kPattern);
    ProjectReadNotes notes;
    EXPECT_EQ(readProjectSettings(file(ini.text()).c_str(), *state, &notes), 1);
    EXPECT_EQ(notes.problem, "The key \"" + std::string(key) + "\" is not a number.");
  }
}

// A name longer than its slot keeps the whole UTF-8 characters of its first
// 24 bytes, and the notes say so.
TEST_F(SettingsReader, SaysWhichNamesItCuts) {
  // In UTF-8 the euro sign takes three bytes and the accented e two, so a cut at 24 bytes can fall
  // inside either.
  const std::string euro = "\xe2\x82\xac", eAcute = "\xc3\xa9";
  // A slot holds 24 bytes, and the messages count characters. 22 letters and the two-byte
  // character fill it exactly, so only the b is lost and 23 characters stay. With 23 letters the
  // same character would end at byte 25, so it is dropped whole. After 22 letters the euro sign
  // would also end at byte 25 and goes too.
  const struct {
    const char* key;
    std::string text;
    std::string kept;
    // Where a b follows an escaped byte, the literals in the rows are split in two: a hex escape
    // takes in each hex digit after it, and b is one.
    const char* warning;  // null: none
  } rows[] = {
      {"main:spk_group_name_3", std::string(24, 'g'), std::string(24, 'g'), nullptr},
      {"main:spk_group_name_3", "A name of thirty characters!!!", "A name of thirty charact",
       "The name \"A name of thirty characters!!!\" (main:spk_group_name_3) is cut to 24 characters: "
       "\"A name of thirty charact\"."},
      {"measurement:names_mic_1", std::string(22, 'a') + eAcute + "b", std::string(22, 'a') + eAcute,
       "The name \"aaaaaaaaaaaaaaaaaaaaaa\xc3\xa9"
       "b\" (measurement:names_mic_1) is cut to 23 characters: "
       "\"aaaaaaaaaaaaaaaaaaaaaa\xc3\xa9\"."},
      {"measurement:names_mic_1", std::string(23, 'a') + eAcute, std::string(23, 'a'),
       "The name \"aaaaaaaaaaaaaaaaaaaaaaa\xc3\xa9\" (measurement:names_mic_1) is cut to 23 characters: "
       "\"aaaaaaaaaaaaaaaaaaaaaaa\"."},
      {"measurement:names_mic_1", std::string(22, 'a') + euro, std::string(22, 'a'),
       "The name \"aaaaaaaaaaaaaaaaaaaaaa\xe2\x82\xac\" (measurement:names_mic_1) is cut to 22 characters: "
       "\"aaaaaaaaaaaaaaaaaaaaaa\"."},
      {"measurement:names_mic_1", std::string(70, 'x'), std::string(24, 'x'), nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    IniText ini = minimalSettings();
    // The position gets a valid name first, so that the rows about a group name have a complete
    // file. For the other rows the last call replaces that name.
    ini.set("measurement:nchan_mic", "1").set("measurement:names_mic_1", "M").set(row.key, row.text);
    auto state = patternedProject(kPattern);
    ProjectReadNotes notes;
    ASSERT_EQ(readProjectSettings(file(ini.text()).c_str(), *state, &notes), 0);
    // The table uses just two keys, and each has its own slot in the record.
    const char* slot = std::string(row.key) == "main:spk_group_name_3" ? state->main.spk_group_name[2]
                                                                       : state->measurement.names_mic[0];
    EXPECT_EQ(std::string(slot), row.kept);
    // The warning for the 70-byte name is built here and not in the table; the null in its row
    // does not mean that none is expected.
    if (row.text.size() == 70) {
      // A long name is shown by its first 64 bytes.
      ASSERT_EQ(notes.cutNames.size(), 1u);
      EXPECT_EQ(notes.cutNames[0], "The name \"" + std::string(64, 'x') +
                                       "...\" (measurement:names_mic_1) is cut to 24 characters: \"" +
                                       std::string(24, 'x') + "\".");
    } else {
      EXPECT_EQ(notes.cutNames,
                row.warning ? std::vector<std::string>{row.warning} : std::vector<std::string>{});
    }
    // A cut name has its own list in the notes and is not also reported as a replaced key.
    EXPECT_TRUE(notes.replaced.empty());
  }
}

// A project whose counts were lowered under its selections, its subwoofers
// and its copies: the reader replaces them, and once held, the record reads
// back as it was written, without a note.
TEST(SettingsHolder, AHeldRecordReadsBackAsItStands) {
  testsupport::ScratchEnvironment scratch;
  auto project = makeProject();
  // The other members still refer to the loudspeakers and positions of the fixture's larger
  // counts, as in a project where the user has removed some.
  project->measurement.nchan_spk = 2;
  project->measurement.nchan_mic = 1;
  const std::string path = scratch.path("lowered.voqc");
  ASSERT_TRUE(testsupport::writeFile(path, written(writeProjectSettings, *project)));
  auto read = patternedProject(kPattern);
  // The current mixer values are not read by the settings reader, so they are copied in to keep
  // the later comparison of texts to the settings.
  read->dsp = project->dsp;
  ProjectReadNotes notes;
  ASSERT_EQ(readProjectSettings(path.c_str(), *read, &notes), 0);
  // Shows that the lowered counts do leave something to replace. Without that, the second read
  // would have no notes whatever the holder did.
  EXPECT_FALSE(notes.replaced.empty());

  // Applies the reader's rules to the record in memory, so that what is saved next needs no
  // correction when it is opened again.
  holdProjectSettings(*project);
  EXPECT_EQ(project->main.spk_select, 0);
  EXPECT_EQ(project->noise.spk_select, 0);
  // No subwoofer is left among the two remaining loudspeakers.
  EXPECT_EQ(project->measurement.subs, 0u);
  // The value 2 is bit 1, the second loudspeaker, which still exists; the bits above it are gone.
  EXPECT_EQ(project->measurement.ch_cp[1], 2u);
  EXPECT_EQ(project->noise.mic_L[1], 0);
  const std::string held = written(writeProjectSettings, *project);
  ASSERT_TRUE(testsupport::writeFile(path, held));
  // A fresh record, so nothing from the first read can make the second look complete.
  read = patternedProject(kPattern);
  read->dsp = project->dsp;
  ASSERT_EQ(readProjectSettings(path.c_str(), *read, &notes), 0);
  // notes still holds the entries of the first read, so the empty list also shows that the reader
  // starts its notes anew.
  EXPECT_EQ(notes.replaced, std::vector<std::string>{});
  EXPECT_EQ(projectfiletest::firstDifference(held, written(writeProjectSettings, *read)), "");
}

// The holder keeps a record's windows and frequency ranges as the reader
// takes them from a file: each end held, or the pair replaced by its
// defaults.
TEST(SettingsHolder, HoldsRangesAsTheReaderDoes) {
  using Ends = std::pair<float&, float&>;
  // Each entry gives both ends of one range as references, so the same table serves to set the
  // values in one record and to compare them in another. Windows in milliseconds and ranges in
  // hertz get the same numbers, which puts a pair inside the limits of some and outside those of
  // others.
  const std::function<Ends(ProjectState&)> ranges[] = {
      [](ProjectState& s) {
        return Ends{s.main.ir_start_ms, s.main.ir_stop_ms};
      },
      [](ProjectState& s) {
        return Ends{s.main.f_min_Hz, s.main.f_max_Hz};
      },
      [](ProjectState& s) {
        return Ends{s.distortion.ds_start_ms, s.distortion.ds_stop_ms};
      },
      [](ProjectState& s) {
        return Ends{s.distortion.f_min_Hz, s.distortion.f_max_Hz};
      },
      [](ProjectState& s) {
        return Ends{s.waterfall.ds_start_ms, s.waterfall.ds_stop_ms};
      },
      [](ProjectState& s) {
        return Ends{s.time_domain.ir_start_ms, s.time_domain.ir_stop_ms};
      },
      [](ProjectState& s) {
        return Ends{s.time_domain.ir_lio_start_ms, s.time_domain.ir_lio_stop_ms};
      },
      [](ProjectState& s) {
        return Ends{s.noise.auralization_ir_start_ms, s.noise.auralization_ir_stop_ms};
      },
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The pairs cover equal ends, ends in order but far outside, a reversed pair, one end outside, a
  // NaN start and ordinary values. For instance 5 to 10 is a valid window, but as a frequency
  // range it lies below 20 Hz.
  const std::pair<float, float> pairs[] = {{-1000.0f, -1000.0f}, {-3000.0f, -2000.0f}, {5.0f, 10.0f},
                                           {9000.0f, 30000.0f},  {-19.5f, -30.0f},     {-1000.0f, 50.0f},
                                           {30.0f, 10.0f},       {nan, 10.0f},         {1.0f, 2.0f}};
  testsupport::ScratchEnvironment scratch;
  const std::string path = scratch.path("ranges.voqc");
  for (const auto& [lower, upper] : pairs) {
    SCOPED_TRACE(testing::Message() << lower << " to " << upper);
    auto held = makeProject();
    for (const auto& range : ranges) {
      range(*held).first = lower;
      range(*held).second = upper;
    }
    // The file must be written before the record is held. Written afterwards, it would contain
    // values that are already corrected, and the reader would have nothing to do.
    ASSERT_TRUE(testsupport::writeFile(path, written(writeProjectSettings, *held)));
    auto read = patternedProject(kPattern);
    read->dsp = held->dsp;
    ASSERT_EQ(readProjectSettings(path.c_str(), *read), 0);
    // From here on the two records have gone separate ways from the same raw values: one through
    // the file and the reader, the other through the holder.
    holdProjectSettings(*held);
    for (const auto& range : ranges) {
      // The comparison is exact. A NaN that either side left in place would fail as well, since it
      // does not equal itself.
      EXPECT_EQ(range(*held).first, range(*read).first);
      EXPECT_EQ(range(*held).second, range(*read).second);
    }
  }
}

// Values no control or field of the program can hold: a real that is no
// number takes its default (a required one fails the file), a level beyond
// its slider is held to the end, a choice or an index outside its list takes
// its default, a switch other than 0 is on, and an output the box does not
// have refuses the file. The notes name each replaced key, or why the file
// failed.
TEST_F(SettingsReader, HoldsValuesToWhatTheProgramCanSet) {
  // Covers the step after parsing. A value outside its range is either held to the nearest end,
  // replaced by its default or a reason to refuse the file; which of these applies depends on the
  // key.
  const struct {
    const char* label;
    std::function<void(IniText&)> edit;
    int result;
    // Compared together with its order, which is the order in which the reader takes the keys and
    // not that of the edit: sub_overhead_dB comes before lfe_gain_dB although the edit sets it
    // second.
    std::vector<std::string> replaced;
    // Empty when the file is taken, even if values were replaced; the reader fills it only for a
    // file that it refuses.
    const char* problem;
    // For the selected cell the limit is the count in the mixer section: with 15 cells index 15 is
    // too high, with 20 cells 19 is the last valid one, and without a count the limit is ten. A
    // cell that does not exist becomes -1, none selected.
    std::function<void(const ProjectState&)> check;
  } rules[] = {
      {"a level beyond its slider",
       [](IniText& f) { f.set("main:max_dB", "99999"); },
       0,
       {"main:max_dB"},
       "",
       [](const ProjectState& s) { EXPECT_EQ(s.main.max_dB, 20.0f); }},
      {"a level that is no number",
       [](IniText& f) { f.set("main:max_dB", "nan"); },
       0,
       {"main:max_dB"},
       "",
       [](const ProjectState& s) { EXPECT_EQ(s.main.max_dB, 0.0f); }},
      {"a real beyond the float range",
       [](IniText& f) { f.set("kestrova:lfe_gain_dB", "1e39").set("measurement:sub_overhead_dB", "-inf"); },
       0,
       {"measurement:sub_overhead_dB", "kestrova:lfe_gain_dB"},
       "",
       [](const ProjectState& s) {
         // 1e39 is more than a float can hold, whose largest value is about 3.4e38. It counts as
         // no number and takes the default; it is not held to the slider's end as 99999 is for
         // max_dB.
         EXPECT_EQ(s.dsp.lfe_gain_dB, 0.0f);
         EXPECT_EQ(s.measurement.sub_overhead_dB, 0.0f);
       }},
      {"a measured sub overhead beyond the Measurement page's slider",
       [](IniText& f) { f.set("measurement:sub_overhead_dB", "50"); },
       0,
       {"measurement:sub_overhead_dB"},
       "",
       [](const ProjectState& s) { EXPECT_EQ(s.measurement.sub_overhead_dB, 20.0f); }},
      {"a measured sub overhead above 96 is the mark of none",
       [](IniText& f) { f.set("measurement:sub_overhead_dB", "1000"); },
       0,
       {},
       "",
       [](const ProjectState& s) { EXPECT_EQ(s.measurement.sub_overhead_dB, 1000.0f); }},
      {"a window beyond its slider",
       [](IniText& f) {
         // The start may go down to -20 and the stop up to the longest response, which this file
         // sets to 300. Both values are just outside and still in order, so each is held by
         // itself: -25 to -20 and 301 to 300.
         f.set("main:ir_len_max_ms", "300").set("main:ir_start_ms", "-25").set("main:ir_stop_ms", "301");
       },
       0,
       {"main:ir_start_ms", "main:ir_stop_ms"},
       "",
       [](const ProjectState& s) {
         EXPECT_EQ(s.main.ir_start_ms, -20.0f);
         EXPECT_EQ(s.main.ir_stop_ms, 300.0f);
       }},
      {"a window whose start is not before its stop is replaced as a pair",
       [](IniText& f) {
         // 2000 does not come before 100, so neither end can be relied on and both go. The equal
         // ends of the second window, 15 and 15, count as out of order too.
         f.set("main:ir_len_max_ms", "300").set("main:ir_start_ms", "2000").set("main:ir_stop_ms", "100");
         f.set("timedomain:ir_start_ms", "15").set("timedomain:ir_stop_ms", "15");
       },
       0,
       {"main:ir_start_ms", "main:ir_stop_ms", "timedomain:ir_start_ms", "timedomain:ir_stop_ms"},
       "",
       [](const ProjectState& s) {
         EXPECT_EQ(s.main.ir_start_ms, 0.0f);
         // The default stop is this file's longest response, 300, and not the 600 of a new
         // project.
         EXPECT_EQ(s.main.ir_stop_ms, 300.0f);
         EXPECT_EQ(s.time_domain.ir_start_ms, 0.0f);
         EXPECT_EQ(s.time_domain.ir_stop_ms, 20.0f);
       }},
      {"a frequency range whose lower end is not below its upper is replaced as a pair",
       [](IniText& f) { f.set("distortion:f_min_Hz", "1000").set("distortion:f_max_Hz", "1000"); },
       0,
       {"distortion:f_min_Hz", "distortion:f_max_Hz"},
       "",
       [](const ProjectState& s) {
         // The equal ends would make an empty range, so the full default range comes back.
         EXPECT_EQ(s.distortion.f_min_Hz, 20.0f);
         EXPECT_EQ(s.distortion.f_max_Hz, 24000.0f);
       }},
      {"windows with ends of -1000, the old mark of none, are replaced as pairs",
       [](IniText& f) {
         // Two equal ends are not in order, so the old mark needs no rule of its own; the rule for
         // pairs catches it.
         f.set("main:ir_start_ms", "-1000").set("main:ir_stop_ms", "-1000");
         f.set("timedomain:ir_start_ms", "-1000").set("timedomain:ir_stop_ms", "-1000");
         f.set("noise:auralization_ir_start_ms", "-1000").set("noise:auralization_ir_stop_ms", "-1000");
       },
       0,
       {"main:ir_start_ms", "main:ir_stop_ms", "timedomain:ir_start_ms", "timedomain:ir_stop_ms",
        "noise:auralization_ir_start_ms", "noise:auralization_ir_stop_ms"},
       "",
       [](const ProjectState& s) {
         EXPECT_EQ(s.main.ir_start_ms, 0.0f);
         EXPECT_EQ(s.main.ir_stop_ms, 600.0f);
         EXPECT_EQ(s.time_domain.ir_start_ms, 0.0f);
         EXPECT_EQ(s.time_domain.ir_stop_ms, 20.0f);
         // The auralization window falls back to the analysis window. That one has itself been
         // replaced by this point, so the result is 0 to 600 and not the mark.
         EXPECT_EQ(s.noise.auralization_ir_start_ms, 0.0f);
         EXPECT_EQ(s.noise.auralization_ir_stop_ms, 600.0f);
       }},
      {"windows and frequency ranges beyond one end of their sliders are replaced as pairs",
       [](IniText& f) {
         // Each pair is in order as it is read (5 before 10, -3000 before -2000), so it is the
         // sliders' limits and not the order that get these pairs replaced.
         f.set("main:f_min_Hz", "5").set("main:f_max_Hz", "10");
         f.set("distortion:ds_start_ms", "250").set("distortion:ds_stop_ms", "260");
         f.set("distortion:f_min_Hz", "9000").set("distortion:f_max_Hz", "30000");
         f.set("timedomain:ir_lio_start_ms", "-3000").set("timedomain:ir_lio_stop_ms", "-2000");
       },
       0,
       {"main:f_min_Hz", "main:f_max_Hz", "distortion:ds_start_ms", "distortion:ds_stop_ms",
        "distortion:f_min_Hz", "distortion:f_max_Hz", "timedomain:ir_lio_start_ms",
        "timedomain:ir_lio_stop_ms"},
       "",
       [](const ProjectState& s) {
         EXPECT_EQ(s.main.f_min_Hz, 20.0f);
         EXPECT_EQ(s.main.f_max_Hz, 24000.0f);
         EXPECT_EQ(s.distortion.ds_start_ms, 0.0f);
         EXPECT_EQ(s.distortion.ds_stop_ms, 6.0f);
         EXPECT_EQ(s.distortion.f_min_Hz, 20.0f);
         EXPECT_EQ(s.distortion.f_max_Hz, 24000.0f);
         // This window has defaults of its own, -500 to 10, different from the 0 to 20 of the
         // other time domain window.
         EXPECT_EQ(s.time_domain.ir_lio_start_ms, -500.0f);
         EXPECT_EQ(s.time_domain.ir_lio_stop_ms, 10.0f);
       }},
      {"windows not in order as read are replaced though held they would be",
       [](IniText& f) {
         // Order is judged on the values as they stand in the file. -19.5 is not before -30, so
         // the pair is replaced, although holding the stop to its own limit first would have put
         // the two in order.
         f.set("timedomain:ir_start_ms", "-19.5").set("timedomain:ir_stop_ms", "-30");
         f.set("timedomain:ir_lio_start_ms", "-1000").set("timedomain:ir_lio_stop_ms", "-1000");
       },
       0,
       {"timedomain:ir_start_ms", "timedomain:ir_stop_ms", "timedomain:ir_lio_start_ms",
        "timedomain:ir_lio_stop_ms"},
       "",
       [](const ProjectState& s) {
         EXPECT_EQ(s.time_domain.ir_start_ms, 0.0f);
         EXPECT_EQ(s.time_domain.ir_stop_ms, 20.0f);
         EXPECT_EQ(s.time_domain.ir_lio_start_ms, -500.0f);
         EXPECT_EQ(s.time_domain.ir_lio_stop_ms, 10.0f);
       }},
      {"windows with one end held stay",
       [](IniText& f) {
         // Only the start is too early in both pairs, and once held it is still before the stop.
         // The pair is kept, -20 to 50 and -1000 to 5, and only the start is noted.
         f.set("waterfall:ds_start_ms", "-1000").set("waterfall:ds_stop_ms", "50");
         f.set("timedomain:ir_lio_start_ms", "-2000").set("timedomain:ir_lio_stop_ms", "5");
       },
       0,
       {"waterfall:ds_start_ms", "timedomain:ir_lio_start_ms"},
       "",
       [](const ProjectState& s) {
         EXPECT_EQ(s.waterfall.ds_start_ms, -20.0f);
         EXPECT_EQ(s.waterfall.ds_stop_ms, 50.0f);
         EXPECT_EQ(s.time_domain.ir_lio_start_ms, -1000.0f);
         EXPECT_EQ(s.time_domain.ir_lio_stop_ms, 5.0f);
       }},
      {"an old window before the earliest start is replaced, named by its old keys",
       [](IniText& f) { f.set("main:ir_offset_ms", "-1000").set("main:ir_len_ms", "50"); },
       0,
       {"main:ir_offset_ms", "main:ir_len_ms"},
       "",
       [](const ProjectState& s) {
         // The old keys describe -1000 to -950, which ends before the earliest start of -20. The
         // notes name the offset and the length, because those are the keys that the user can find
         // in the file.
         EXPECT_EQ(s.main.ir_start_ms, 0.0f);
         EXPECT_EQ(s.main.ir_stop_ms, 600.0f);
       }},
      {"microphones per step the list does not offer",
       [](IniText& f) { f.set("measurement:mic_each_position", "5"); },
       0,
       {"measurement:mic_each_position"},
       "",
       [](const ProjectState& s) { EXPECT_EQ(s.measurement.mic_each_position, 0); }},
      {"an old window longer than the longest response",
       [](IniText& f) {
         // The old keys give 10 to 5010. The start is fine and stays; the stop is held to the
         // longest response, 300, and the note names the length, the key that made it too long.
         f.set("main:ir_len_max_ms", "300").set("main:ir_offset_ms", "10").set("main:ir_len_ms", "5000");
       },
       0,
       {"main:ir_len_ms"},
       "",
       [](const ProjectState& s) {
         EXPECT_EQ(s.main.ir_start_ms, 10.0f);
         EXPECT_EQ(s.main.ir_stop_ms, 300.0f);
       }},
      {"an index beyond the positions",
       [](IniText& f) { f.set("distortion:mic", "2147483647"); },
       0,
       {"distortion:mic"},
       "",
       [](const ProjectState& s) { EXPECT_EQ(s.distortion.mic, 0); }},
      {"a cell beyond the record",
       [](IniText& f) { f.set("main:eq_select", "32"); },
       0,
       {"main:eq_select"},
       "",
       [](const ProjectState& s) { EXPECT_EQ(s.main.eq_select, -1); }},
      // The cells in use are the mixer section's, read later; a file
      // without its count has ten.
      {"a cell beyond the ten of a file without a cell count",
       [](IniText& f) { f.set("main:eq_select", "10"); },
       0,
       {"main:eq_select"},
       "",
       [](const ProjectState& s) { EXPECT_EQ(s.main.eq_select, -1); }},
      {"a cell beyond the mixer's fifteen",
       [](IniText& f) { f.set("main:eq_select", "15").set("mixer:neq", "15"); },
       0,
       {"main:eq_select"},
       "",
       [](const ProjectState& s) { EXPECT_EQ(s.main.eq_select, -1); }},
      {"the last of the mixer's twenty cells",
       [](IniText& f) { f.set("main:eq_select", "19").set("mixer:neq", "20"); },
       0,
       {},
       "",
       [](const ProjectState& s) { EXPECT_EQ(s.main.eq_select, 19); }},
      {"a switch other than 0 or 1",
       [](IniText& f) { f.set("main:lock", "-3"); },
       0,
       {"main:lock"},
       "",
       [](const ProjectState& s) { EXPECT_EQ(s.main.lock, 1); }},
      {"a required choice outside its list",
       [](IniText& f) { f.set("main:smoothing", "6"); },
       0,
       {"main:smoothing"},
       "",
       [](const ProjectState& s) { EXPECT_EQ(s.main.smoothing, 1); }},
      {"an azimuth that is no number keeps the one held",
       [](IniText& f) {
         // Azimuths are read only for counted loudspeakers, so there must be one for the bad value
         // to be seen at all.
         oneLoudspeaker(f);
         f.set("noise:spk_azi_1_1", "nan");
       },
       0,
       {"noise:spk_azi_1_1"},
       "",
       [](const ProjectState& s) {
         float untouched;
         std::memset(&untouched, kPattern, sizeof untouched);
         // An azimuth has no fixed default: a missing or unreadable one leaves what the record
         // held, here the pattern. The unreadable one is noted.
         EXPECT_EQ(s.noise.spk_azi[0][0], untouched);
       }},
      {"a required real that is no number",
       [](IniText& f) { f.set("noise:gain_dB", "inf"); },
       1,
       {},
       "The key \"noise:gain_dB\" is not a number.",
       [](const ProjectState&) {}},
      {"an output the box does not have",
       [](IniText& f) {
         oneLoudspeaker(f);
         // Replaces the valid output 4 from the helper. The minimal file's box has 16 outputs,
         // hence the 0 to 15 in the message.
         f.set("measurement:chmap_spk_1", "-50");
       },
       1,
       {},
       "The key \"measurement:chmap_spk_1\" must be 0 to 15.",
       [](const ProjectState&) {}},
      {"more loudspeakers than the record holds",
       [](IniText& f) { f.set("measurement:nchan_spk", "17"); },
       1,
       {},
       "The key \"measurement:nchan_spk\" must be 0 to 16.",
       [](const ProjectState&) {}},
      {"a boolean of 2",
       [](IniText& f) { f.set("overview:mean", "2"); },
       0,
       {"overview:mean"},
       "",
       [](const ProjectState& s) { EXPECT_EQ(s.overview.mean, 0); }},
  };
  // The same sequence as for the first table, with the notes checked as well, so each rule shows
  // both what the record holds and what the user is told.
  for (const auto& rule : rules) {
    SCOPED_TRACE(rule.label);
    IniText ini = minimalSettings();
    rule.edit(ini);
    auto state = patternedProject(kPattern);
    ProjectReadNotes notes;
    EXPECT_EQ(readProjectSettings(file(ini.text()).c_str(), *state, &notes), rule.result);
    EXPECT_EQ(notes.replaced, rule.replaced);
    // Checked for files that are taken as well, where the text has to be empty.
    EXPECT_EQ(notes.problem, rule.problem);
    rule.check(*state);
  }
}

}  // namespace
