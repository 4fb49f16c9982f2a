// Reading the mixer sections back: "mixer" and "bmgt" into the current
// DspParams, "preset_1" to "preset_10" into the presets.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "project_file.h"
#include "project_file_fixture.h"

namespace {

using projectfiletest::firstDifference;
using projectfiletest::IniText;
using projectfiletest::makeProject;
using projectfiletest::patternedProject;
using projectfiletest::written;

using projectfiletest::kPattern;

class MixerReader : public projectfiletest::ScratchFileTest {
 protected:
  // A record of other bytes with the measurement block of the project the
  // sections came from, as the opening flow has it when it reads them.
  std::unique_ptr<ProjectState> readerState() {
    // Filling the record with the pattern makes a field the reader leaves alone visible: an
    // untouched 32-bit integer still reads 0x5a5a5a5a.
    auto state = patternedProject(kPattern);
    // The reader takes the number of loudspeakers from this block, not from the mixer sections,
    // and it falls back on the measured sub overhead held here.
    state->measurement = project_->measurement;
    return state;
  }

  // Built anew for every test, so a test may change it before writing it out.
  std::unique_ptr<ProjectState> project_ = makeProject();
};

TEST_F(MixerReader, ReadsBackEverythingItWrote) {
  const std::string text = written(writeProjectMixer, *project_);
  auto state = readerState();
  // Link groups are not read: the opening flow rebuilds them.
  std::memcpy(state->dsp.eq_grps, project_->dsp.eq_grps, sizeof state->dsp.eq_grps);
  ASSERT_EQ(readProjectMixer(file(text).c_str(), *state), 0);
  // Writing the record again and comparing the texts covers all the keys the writer stores; the
  // checks below add exact values and the untouched fields.
  EXPECT_EQ(firstDifference(text, written(writeProjectMixer, *state)), "");
  const DspParams& d = state->dsp;
  EXPECT_EQ(d.neq, 12);
  // The project has 80.7 Hz and 34.6 Hz, but its file holds whole numbers: the crossover is cut to
  // 80 and the subsonic frequency rounded to 35.
  EXPECT_FLOAT_EQ(d.cross_over_1.f_Hz, 80.0f);
  EXPECT_FLOAT_EQ(d.bass_hp_Hz, 35.0f);
  EXPECT_FLOAT_EQ(d.eq_cells[2][11].freq, 1202.0f);
  EXPECT_EQ(d.ignore_subs, 1);
  EXPECT_FLOAT_EQ(d.sub_overhead_dB, 6.5f);
  // Beyond the loudspeakers and cells in use nothing is read.
  EXPECT_EQ(d.polarity[3], 0x5a5a5a5a);
  EXPECT_EQ(d.eq_cells[0][12].type, 0x5a5a5a5a);
}

struct MixerRule {
  const char* label;
  // Changes the file and, where a rule needs it, the record before reading. A loudspeaker count
  // can be raised just through the record.
  std::function<void(IniText&, ProjectState&)> edit;
  // The reader's return value: 0 when the sections were read, 1 when a key made the reading fail.
  int result;
  // Runs after failed readings too, so a rule can pin what the record holds when the reader gives
  // up. A required number that was missing is left there as -1000.
  std::function<void(const DspParams&)> check;
};

// The rules start from a valid dump with three loudspeakers and 12 cells. For the subsonic filter
// a frequency of 0 or more wins. If it is missing or negative the old switch decides, 1 giving 35
// Hz and 0 giving 0 Hz; without a usable switch either, the reading fails.
const MixerRule kMixerRules[] = {
    {"fewer than 10 cells read as 10", [](IniText& f, ProjectState&) { f.set("mixer:neq", "4"); }, 0,
     [](const DspParams& d) { EXPECT_EQ(d.neq, 10); }},
    {"negative cells read as 10", [](IniText& f, ProjectState&) { f.set("mixer:neq", "-3"); }, 0,
     [](const DspParams& d) { EXPECT_EQ(d.neq, 10); }},
    {"no cell count reads as 10", [](IniText& f, ProjectState&) { f.remove("mixer:neq"); }, 0,
     [](const DspParams& d) { EXPECT_EQ(d.neq, 10); }},
    {"20 cells, the last ones without keys are off",
     [](IniText& f, ProjectState&) { f.set("mixer:neq", "20"); }, 0,
     [](const DspParams& d) {
       EXPECT_EQ(d.neq, 20);
       // The dump has keys for 12 cells. Index 11 is the last of them and is still read from the
       // file, while index 19 has no type key and gets the values of an off cell.
       EXPECT_FLOAT_EQ(d.eq_cells[0][11].freq, 1200.0f);
       const EqCell& off = d.eq_cells[2][19];
       EXPECT_EQ(off.type, 0);
       EXPECT_FLOAT_EQ(off.freq, 2000.0f);
       EXPECT_FLOAT_EQ(off.gain, 0.0f);
       EXPECT_FLOAT_EQ(off.qfct, 1.0f);
     }},
    {"more than 20 cells are refused", [](IniText& f, ProjectState&) { f.set("mixer:neq", "25"); }, 1,
     [](const DspParams& d) {
       // The count is checked before anything is stored, so both the count and the first cell keep
       // the pattern.
       EXPECT_EQ(d.neq, 0x5a5a5a5a);
       EXPECT_EQ(d.eq_cells[0][0].type, 0x5a5a5a5a);
     }},
    {"a fourth loudspeaker has no gain", [](IniText&, ProjectState& s) { s.measurement.nchan_spk = 4; }, 1,
     [](const DspParams& d) { EXPECT_FLOAT_EQ(d.gain_trim[3], -1000.0f); }},
    {"a fourth loudspeaker has no delay",
     [](IniText& f, ProjectState& s) {
       s.measurement.nchan_spk = 4;
       // With the fourth gain supplied the reading gets past the gains and fails on the missing
       // delay instead.
       f.set("mixer:gain_trim_ch4", "1");
     },
     1, [](const DspParams& d) { EXPECT_FLOAT_EQ(d.delay_trim[3], -1000.0f); }},
    {"a cell without a type is off and needs no other keys",
     [](IniText& f, ProjectState&) { f.remove("mixer:type_ch2_eq3").remove("mixer:freq_ch2_eq3"); }, 0,
     [](const DspParams& d) {
       // Keys count from 1 and arrays from 0, so ch2_eq3 is [1][2]. The missing type settles the
       // cell alone: its frequency key is gone as well, and the reading still succeeds.
       const EqCell& off = d.eq_cells[1][2];
       EXPECT_EQ(off.type, 0);
       EXPECT_FLOAT_EQ(off.freq, 2000.0f);
       EXPECT_FLOAT_EQ(off.gain, 0.0f);
       EXPECT_FLOAT_EQ(off.qfct, 1.0f);
     }},
    {"a type of -1000 is a missing type",
     [](IniText& f, ProjectState&) { f.set("mixer:type_ch1_eq1", "-1000"); }, 0,
     [](const DspParams& d) { EXPECT_FLOAT_EQ(d.eq_cells[0][0].freq, 2000.0f); }},
    {"a cell without its frequency", [](IniText& f, ProjectState&) { f.remove("mixer:freq_ch2_eq3"); }, 1,
     [](const DspParams& d) { EXPECT_FLOAT_EQ(d.eq_cells[1][2].freq, -1000.0f); }},
    {"a missing or marked polarity is 0",
     [](IniText& f, ProjectState&) { f.remove("mixer:polarity_ch2").set("mixer:polarity_ch3", "-1000"); }, 0,
     [](const DspParams& d) {
       EXPECT_EQ(d.polarity[1], 0);
       EXPECT_EQ(d.polarity[2], 0);
     }},
    {"mixer defaults",
     [](IniText& f, ProjectState&) {
       // All these keys are removed at once and the reading still returns 0, so none of them is
       // required. Keys without a default, such as the bass gain, make it fail.
       for (const char* key :
            {"mixer:apply_trim", "mixer:bass_freq", "mixer:treble_freq", "mixer:apply_eq_gain",
             "bmgt:limiter", "bmgt:ignore_sub", "bmgt:cross_over_1_lp_inv"})
         f.remove(key);
     },
     0,
     [](const DspParams& d) {
       EXPECT_EQ(d.apply_trim, 0);
       EXPECT_FLOAT_EQ(d.bass_freq, 100.0f);
       EXPECT_FLOAT_EQ(d.treble_freq, 6000.0f);
       EXPECT_FLOAT_EQ(d.apply_eq_gain, 0.0f);
       EXPECT_EQ(d.limiter, 2);
       EXPECT_EQ(d.ignore_subs, 0);
       EXPECT_EQ(d.cross_over_1.lp_inv, 0);
     }},
    {"a loudspeaker without its size", [](IniText& f, ProjectState&) { f.remove("bmgt:spk_size_ch2"); }, 1,
     [](const DspParams&) {}},
    {"a crossover without its order", [](IniText& f, ProjectState&) { f.remove("bmgt:cross_over_2_order"); },
     1, [](const DspParams&) {}},
    {"a crossover without its frequency",
     [](IniText& f, ProjectState&) { f.remove("bmgt:cross_over_1_f_Hz"); }, 1, [](const DspParams&) {}},
    {"only the old subsonic switch, on", [](IniText& f, ProjectState&) { f.remove("bmgt:bass_hp_Hz"); }, 0,
     [](const DspParams& d) { EXPECT_FLOAT_EQ(d.bass_hp_Hz, 35.0f); }},
    {"only the old subsonic switch, off",
     [](IniText& f, ProjectState&) { f.remove("bmgt:bass_hp_Hz").set("bmgt:bass_hp", "0"); }, 0,
     [](const DspParams& d) { EXPECT_FLOAT_EQ(d.bass_hp_Hz, 0.0f); }},
    {"a negative subsonic frequency, switch on",
     [](IniText& f, ProjectState&) { f.set("bmgt:bass_hp_Hz", "-5"); }, 0,
     [](const DspParams& d) { EXPECT_FLOAT_EQ(d.bass_hp_Hz, 35.0f); }},
    {"subsonic filter off by its frequency",
     [](IniText& f, ProjectState&) { f.set("bmgt:bass_hp_Hz", "0").remove("bmgt:bass_hp"); }, 0,
     [](const DspParams& d) { EXPECT_FLOAT_EQ(d.bass_hp_Hz, 0.0f); }},
    {"no subsonic keys",
     [](IniText& f, ProjectState&) { f.remove("bmgt:bass_hp_Hz").remove("bmgt:bass_hp"); }, 1,
     [](const DspParams&) {}},
    {"a negative old switch",
     [](IniText& f, ProjectState&) { f.remove("bmgt:bass_hp_Hz").set("bmgt:bass_hp", "-1"); }, 1,
     [](const DspParams&) {}},
    {"a sub overhead above 100 takes the measured one",
     [](IniText& f, ProjectState&) { f.set("bmgt:sub_overhead_dB", "100.5"); }, 0,
     [](const DspParams& d) { EXPECT_FLOAT_EQ(d.sub_overhead_dB, 9.5f); }},
    {"a missing sub overhead takes the measured one",
     [](IniText& f, ProjectState&) { f.remove("bmgt:sub_overhead_dB"); }, 0,
     [](const DspParams& d) { EXPECT_FLOAT_EQ(d.sub_overhead_dB, 9.5f); }},
    {"no bass gain", [](IniText& f, ProjectState&) { f.remove("bmgt:bass_gain_dB"); }, 1,
     [](const DspParams&) {}},
    {"a trim of -20.1 dB (output off) is read as it stands",
     [](IniText& f, ProjectState&) { f.set("mixer:gain_trim_ch1", "-20.100000"); }, 0,
     [](const DspParams& d) { EXPECT_EQ(d.gain_trim[0], -20.1f); }},
    {"trims beyond their sliders are held to the ends",
     [](IniText& f, ProjectState&) {
       // The second value is close to the largest negative float but still finite, so it is held
       // to the slider's end and does not fail as infinity would.
       f.set("mixer:gain_trim_ch1", "99999").set("mixer:delay_trim_ch2", "-3.4e38");
     },
     0,
     [](const DspParams& d) {
       EXPECT_EQ(d.gain_trim[0], 20.0f);
       EXPECT_EQ(d.delay_trim[1], -50.0f);
     }},
    {"a trim that is no number", [](IniText& f, ProjectState&) { f.set("mixer:gain_trim_ch1", "nan"); }, 1,
     [](const DspParams& d) { EXPECT_EQ(d.gain_trim[0], -1000.0f); }},
    {"an infinite cell gain", [](IniText& f, ProjectState&) { f.set("mixer:gain_ch1_eq1", "-inf"); }, 1,
     [](const DspParams&) {}},
    {"a polarity other than 0 or 1 is inverted",
     [](IniText& f, ProjectState&) { f.set("mixer:polarity_ch1", "22050"); }, 0,
     [](const DspParams& d) { EXPECT_EQ(d.polarity[0], 1); }},
    {"a type the library does not have is an off cell",
     [](IniText& f, ProjectState&) { f.set("mixer:type_ch1_eq2", "2000").set("mixer:type_ch2_eq1", "-120"); },
     0,
     [](const DspParams& d) {
       // One type is too large and one is negative. Both cells lose their stored frequency and Q
       // as well, since an unknown type resets the whole cell.
       for (const EqCell& cell : {d.eq_cells[0][1], d.eq_cells[1][0]}) {
         EXPECT_EQ(cell.type, 0);
         EXPECT_FLOAT_EQ(cell.freq, 2000.0f);
         EXPECT_FLOAT_EQ(cell.qfct, 1.0f);
       }
     }},
    {"choices outside their lists",
     [](IniText& f, ProjectState&) {
       f.set("bmgt:limiter", "3").set("bmgt:spk_size_ch1", "33").set("bmgt:cross_over_1_order", "99999");
     },
     0,
     [](const DspParams& d) {
       // A choice from a list has no nearest end to be held to, so it falls back on a fixed value:
       // a loudspeaker size of 33 becomes 0.
       EXPECT_EQ(d.limiter, 2);
       EXPECT_EQ(d.spk_size[0], 0);
       EXPECT_EQ(d.cross_over_1.order, 1);
     }},
    {"a subsonic frequency above the slider's end",
     [](IniText& f, ProjectState&) { f.set("bmgt:bass_hp_Hz", "500"); }, 0,
     [](const DspParams& d) { EXPECT_FLOAT_EQ(d.bass_hp_Hz, 100.0f); }},
    {"a sub overhead that is no number takes the measured one",
     [](IniText& f, ProjectState&) { f.set("bmgt:sub_overhead_dB", "nan"); }, 0,
     [](const DspParams& d) { EXPECT_FLOAT_EQ(d.sub_overhead_dB, 9.5f); }},
};

TEST_F(MixerReader, FollowsItsRules) {
  for (const MixerRule& rule : kMixerRules) {
    SCOPED_TRACE(rule.label);
    // The dump and the record are made anew for each rule; otherwise the edits of one rule would
    // carry over into the next.
    IniText ini = IniText::parse(written(writeProjectMixer, *project_));
    auto state = readerState();
    // The edit has to come before the text is written to disk and before the reader looks at the
    // record, as it may change both.
    rule.edit(ini, *state);
    EXPECT_EQ(readProjectMixer(file(ini.text()).c_str(), *state), rule.result);
    rule.check(state->dsp);
  }
}

// The notes name the keys whose values were replaced, and the first key
// that failed the reading.
TEST_F(MixerReader, NotesWhatItReplacedAndWhyItFailed) {
  IniText ini = IniText::parse(written(writeProjectMixer, *project_));
  // A delay trim of 51 is one step over the slider's end of 50, and -1 is not in the limiter's
  // list. Both are replaced, so the reading succeeds and leaves no problem text.
  ini.set("mixer:delay_trim_ch3", "51").set("bmgt:limiter", "-1");
  auto state = readerState();
  ProjectReadNotes notes;
  EXPECT_EQ(readProjectMixer(file(ini.text()).c_str(), *state, &notes), 0);
  EXPECT_EQ(notes.problem, "");
  // The names carry their section and stand in reading order, "mixer" before "bmgt".
  EXPECT_EQ(notes.replaced, (std::vector<std::string>{"mixer:delay_trim_ch3", "bmgt:limiter"}));

  // Two keys are now bad, one in each section. The problem names the cell in "mixer", because the
  // reader gets to it before the missing bass gain in "bmgt".
  ini.set("mixer:qfct_ch2_eq5", "inf").remove("bmgt:bass_gain_dB");
  EXPECT_EQ(readProjectMixer(file(ini.text()).c_str(), *state, &notes), 1);
  EXPECT_EQ(notes.problem, "The key \"mixer:qfct_ch2_eq5\" is not a number.");

  // The infinite Q is still in the file, but the cell count is checked earlier and becomes the
  // reported problem. The notes object is used again, so its old problem text has to be replaced.
  ini.set("mixer:neq", "21");
  EXPECT_EQ(readProjectMixer(file(ini.text()).c_str(), *state, &notes), 1);
  EXPECT_EQ(notes.problem, "The key \"mixer:neq\" must be at most 20.");
}

// The sub overhead holds what the mixer's control and the box's records
// hold, -20 to 20 dB, in the current record and in each preset: a value
// beyond is held to the nearer end and noted. Above 100, the current
// record's mark of none, it takes the measured one without a note.
TEST_F(MixerReader, HoldsSubOverheadsToTheMixersRange) {
  const auto current = [](const ProjectState& s) { return s.dsp.sub_overhead_dB; };
  // Sections count from 1, so preset_3 is index 2.
  const auto preset3 = [](const ProjectState& s) { return s.presets[2].sub_overhead_dB; };
  // The rows around 100 show the change of rule: 100 is held to 20 with a note, while 100.5 takes
  // the measured 9.5 without one. A preset has no such mark, so its 100.5 is held to 20. Here
  // -1000 is an ordinary value below the range and becomes -20.
  const struct {
    const char* key;
    const char* text;
    std::function<float(const ProjectState&)> field;
    float value;
    bool noted;
  } rows[] = {
      {"bmgt:sub_overhead_dB", "20", current, 20.0f, false},
      {"bmgt:sub_overhead_dB", "-20", current, -20.0f, false},
      {"bmgt:sub_overhead_dB", "22", current, 20.0f, true},
      {"bmgt:sub_overhead_dB", "33", current, 20.0f, true},
      {"bmgt:sub_overhead_dB", "100", current, 20.0f, true},
      {"bmgt:sub_overhead_dB", "-1000", current, -20.0f, true},
      {"bmgt:sub_overhead_dB", "-20.5", current, -20.0f, true},
      {"bmgt:sub_overhead_dB", "100.5", current, 9.5f, false},
      {"bmgt:sub_overhead_dB", "1000", current, 9.5f, false},
      {"preset_3:sub_overhead_dB", "-4.5", preset3, -4.5f, false},
      {"preset_3:sub_overhead_dB", "2000", preset3, 20.0f, true},
      {"preset_3:sub_overhead_dB", "100.5", preset3, 20.0f, true},
      {"preset_3:sub_overhead_dB", "-33", preset3, -20.0f, true},
  };
  // The mixer and preset sections go into one text, so both readers can work on the same file, as
  // with a whole project.
  const std::string text = written(writeProjectMixer, *project_) + written(writeProjectPresets, *project_);
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.key) + " = " + row.text);
    IniText ini = IniText::parse(text);
    ini.set(row.key, row.text);
    const std::string path = file(ini.text());
    auto state = readerState();
    // The rows for the mark expect 9.5, so the fallback must hold that value before the reading
    // starts.
    ASSERT_FLOAT_EQ(state->measurement.sub_overhead_dB, 9.5f);
    ProjectReadNotes mixerNotes, presetNotes;
    // A sub overhead out of range never makes these rows fail: the mixer reader still returns 0
    // and the preset reader still counts all 10.
    ASSERT_EQ(readProjectMixer(path.c_str(), *state, &mixerNotes), 0);
    ASSERT_EQ(readProjectPresets(path.c_str(), *state, &presetNotes), 10);
    EXPECT_EQ(row.field(*state), row.value);
    // Joining the notes of both readers and comparing the whole list also catches a note on a key
    // that the row did not touch.
    std::vector<std::string> noted = mixerNotes.replaced;
    noted.insert(noted.end(), presetNotes.replaced.begin(), presetNotes.replaced.end());
    EXPECT_EQ(noted, row.noted ? std::vector<std::string>{row.key} : std::vector<std::string>{});
  }
}

TEST_F(MixerReader, FailsOnAFileItCannotLoad) {
  auto state = readerState();
  testing::internal::CaptureStderr();
  EXPECT_EQ(readProjectMixer(scratch_.path("missing.voqc").c_str(), *state), 1);
  // The message is searched for within the captured output, so other lines on the error stream do
  // not matter.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Error: could not load config file.\n"),
            std::string::npos);
}

// ---- Presets

class PresetReader : public MixerReader {
 protected:
  // The opening flow reads the presets after the current record.
  std::unique_ptr<ProjectState> readerState() {
    // The base method is hidden, not overridden, so the class name is needed here; without it the
    // method would call itself.
    auto state = MixerReader::readerState();
    // Presets take the values they do not read from the current record, so it has to be filled
    // before they are read.
    state->dsp = project_->dsp;
    return state;
  }
  int read(const std::string& text, ProjectState& state) {
    // The result is the number of complete presets from the first one on, not the 0 or 1 of the
    // mixer reader.
    return readProjectPresets(file(text).c_str(), state);
  }
};

TEST_F(PresetReader, ReadsBackEverythingItWrote) {
  // Fields a preset does not store, unlike the current record.
  for (DspParams& preset : project_->presets) {
    // These values are set in the project's presets alone. After the reading they must have given
    // way to those of the current record.
    preset.limiter = 0;
    preset.ignore_subs = 0;
    preset.bass_hp_Hz = 50.0f;
  }
  const std::string text = written(writeProjectPresets, *project_);
  auto state = readerState();
  ASSERT_EQ(read(text, *state), 10);
  for (int n = 0; n < PROJECT_PRESETS; ++n) {
    SCOPED_TRACE(n);
    const DspParams& p = state->presets[n];
    EXPECT_FLOAT_EQ(p.gain_trim[0], project_->presets[n].gain_trim[0]);
    EXPECT_FLOAT_EQ(p.eq_cells[2][11].freq, project_->presets[n].eq_cells[2][11].freq);
    EXPECT_FLOAT_EQ(p.cross_over_1.f_Hz, 80.0f);
    EXPECT_EQ(p.neq, state->dsp.neq);
    EXPECT_EQ(p.limiter, state->dsp.limiter);
    EXPECT_EQ(p.ignore_subs, state->dsp.ignore_subs);
    // A preset section does have a subsonic key, here 50, but the reader takes the current
    // record's frequency. That is why 50 is put back below before the texts are compared.
    EXPECT_FLOAT_EQ(p.bass_hp_Hz, state->dsp.bass_hp_Hz);
    // The preset writer stores no link groups, so they come from the current record as well.
    EXPECT_EQ(std::memcmp(p.eq_grps, state->dsp.eq_grps, sizeof p.eq_grps), 0);
  }
  // What they do store is written again as it was.
  for (DspParams& preset : state->presets) preset.bass_hp_Hz = 50.0f;
  EXPECT_EQ(firstDifference(text, written(writeProjectPresets, *state)), "");
}

TEST_F(PresetReader, CountsTheLeadingCompletePresets) {
  const std::string text = written(writeProjectPresets, *project_);
  const IniText all = IniText::parse(text);
  // The cut falls just before the fifth section's header and leaves four whole presets.
  const std::string untilFifth = text.substr(0, text.find("\n[preset_5]"));
  // Counting stops at the first incomplete preset, even when the ones after it are whole: a gap in
  // the fifth gives 4 and one in the first gives 0. A value of -1000 counts as missing. A cell
  // without a type is merely off, so its preset stays complete.
  const struct {
    const char* label;
    std::string file;
    int presets;
  } cases[] = {
      {"four sections", untilFifth, 4},
      {"the fifth incomplete", IniText(all).remove("preset_5:hp_immersive_on_gain").text(), 4},
      {"the fifth with a marked value", IniText(all).set("preset_5:apply_eq", "-1000").text(), 4},
      {"the first incomplete", IniText(all).remove("preset_1:gain_trim_ch3").text(), 0},
      {"the first without cells is complete", IniText(all).remove("preset_1:type_ch1_eq1").text(), 10},
      {"an empty file", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto state = readerState();
    EXPECT_EQ(read(c.file, *state), c.presets);
  }
}

TEST_F(PresetReader, ReadsLinkGroupsWhenPresent) {
  IniText ini = IniText::parse(written(writeProjectPresets, *project_));
  // The key is added by hand, because the writer does not produce it.
  ini.set("preset_1:grps_ch1_eq1", "7");
  auto state = readerState();
  ASSERT_EQ(read(ini.text(), *state), 10);
  EXPECT_EQ(state->presets[0].eq_grps[0][0], 7);
  // The fallback works cell by cell: the next cell of the same preset, and the same cell of the
  // next preset, still take the current record's groups.
  EXPECT_EQ(state->presets[0].eq_grps[0][1], state->dsp.eq_grps[0][1]);
  EXPECT_EQ(state->presets[1].eq_grps[0][0], state->dsp.eq_grps[0][0]);
}

TEST_F(PresetReader, FindsNoPresetInAFileItCannotLoad) {
  auto state = readerState();
  testing::internal::CaptureStderr();
  // Here a file that cannot be loaded gives 0, no presets, whereas the mixer reader reports the
  // same failure as 1.
  EXPECT_EQ(readProjectPresets(scratch_.path("missing.voqc").c_str(), *state), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Error: could not load config file.\n"),
            std::string::npos);
}

}  // namespace
