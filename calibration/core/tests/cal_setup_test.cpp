// The calibration library's set-up from a project, and the one-line reasons
// for the settings cal_init would refuse.

#include "cal_setup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// The baseline the cases start from. cal_init's check takes it as it stands, so a refusal can be
// traced to what the case changed.
struct Settings {
  MeasurementSettings measurement{};
  MainSettings main{};
  DspParams mixer{};

  Settings() {
    measurement.sfreq_Hz = 48000.0f;
    measurement.nchan_mic = 3;
    measurement.nchan_spk = 5;
    measurement.subs = 0b10000;
    measurement.sweep_len_s = 1.0f;
    measurement.sweep_pad_s = 0.75f;
    main.ir_len_max_ms = 500.0f;
    mixer.neq = 10;
  }
  CalInitParams params(const float* sweep = nullptr, int32_t length = 0) const {
    // The result points into this object's measurement and at the caller's sweep, so both must
    // outlive it.
    return calInitParamsFor(measurement, main, mixer, sweep, length);
  }
};

TEST(CalSetup, ParamsComeFromTheMeasurementTheAnalysisAndTheMixer) {
  Settings s;
  const CalInitParams p = s.params();
  EXPECT_EQ(p.fs, 48000.0f);
  EXPECT_EQ(p.nmic, 3);
  EXPECT_EQ(p.nspk, 5);
  EXPECT_EQ(p.lfe_mask, 0b10000u);
  EXPECT_EQ(p.excitation, nullptr);
  // 1.75 s of sweep and pad at 48 kHz; the pad alone is 0.75 s, which gives 36000 samples.
  EXPECT_EQ(p.segment_len, 84000);
  EXPECT_EQ(p.pad_len, 36000);
  EXPECT_EQ(p.f_start, 20.0f);
  EXPECT_EQ(p.f_end, 24000.0f);
  EXPECT_EQ(p.ir_len_ms, 500.0f);
  EXPECT_EQ(p.axis_resolution, 3.0f);
  EXPECT_EQ(p.axis_density, 6.0f);
  // Two cells more than the mixer's 10, the room that bass and treble take.
  EXPECT_EQ(p.neq, 12);
  EXPECT_EQ(p.miccal_count, 0);
  EXPECT_EQ(calSetupRefusal(p), nullptr);

  // A supplied sweep brings its own length; the pad still follows the settings.
  s.measurement.mic_cal_loaded = 1;
  const float sweep[4] = {};
  // Four samples are enough here because the length is taken from the argument, not from the
  // array. It replaces the 84000 samples the settings would give.
  const CalInitParams supplied = s.params(sweep, 90000);
  EXPECT_EQ(supplied.excitation, sweep);
  EXPECT_EQ(supplied.segment_len, 90000);
  EXPECT_EQ(supplied.pad_len, 36000);
  EXPECT_EQ(supplied.miccal_count, PROJECT_MIC_CAL_POINTS);
  // Compares addresses: the curve is handed over in place, not as a copy.
  EXPECT_EQ(supplied.miccal_hz, s.measurement.mic_cal_Hz);
  EXPECT_EQ(supplied.miccal_db, s.measurement.mic_cal_dB);
}

TEST(CalSetup, SegmentsRoundToTheNearestSample) {
  Settings s;
  s.measurement.sfreq_Hz = 44100.0f;
  s.measurement.sweep_len_s = 0.5f;
  s.measurement.sweep_pad_s = 0.3f;
  // 0.3 s has no exact float value, so its product with 44100 is not quite a whole number before
  // rounding; the result must still be 13230 samples.
  const CalInitParams p = s.params();
  EXPECT_EQ(p.segment_len, 35280);  // 0.8 s
  EXPECT_EQ(p.pad_len, 13230);
}

struct Refusal {
  // Not used for the test name, since gtest allows only letters, digits and underscores there; the
  // rows are named by index.
  const char* label;
  // A plain function pointer, so the lambdas in the table may not capture anything.
  void (*change)(Settings&);
  const char* reason;  // null: taken
};

class CalSetupRefusal : public ::testing::TestWithParam<Refusal> {};

// Ties two checks together: calSetupRefusal words the reason, and cal_checkparams gives the
// library's own verdict on the same parameters. They must agree on every row, so a limit changed
// in one has to be changed in the other.
TEST_P(CalSetupRefusal, NamesTheFirstValueCalInitRefuses) {
  Settings s;
  GetParam().change(s);
  const CalInitParams p = s.params();
  const char* reason = calSetupRefusal(p);
  if (!GetParam().reason) {
    EXPECT_EQ(reason, nullptr);
    EXPECT_EQ(cal_checkparams(&p), CAL_OK);
    return;
  }
  ASSERT_NE(reason, nullptr);
  EXPECT_STREQ(reason, GetParam().reason);
  EXPECT_NE(cal_checkparams(&p), CAL_OK);
}

// The baseline segment lasts 1.0 + 0.75 s, so a response of 1750 ms just fits and one of 1751 ms
// does not.
INSTANTIATE_TEST_SUITE_P(
    Table, CalSetupRefusal,
    ::testing::Values(
        Refusal{"96 kHz", [](Settings& s) { s.measurement.sfreq_Hz = 96000.0f; }, nullptr},
        Refusal{"32 kHz", [](Settings& s) { s.measurement.sfreq_Hz = 32000.0f; },
                "The sample rate must be 44100, 48000 or 96000 Hz."},
        Refusal{"no microphone", [](Settings& s) { s.measurement.nchan_mic = 0; },
                "The number of microphone positions must be 1 to 32."},
        Refusal{"no loudspeaker", [](Settings& s) { s.measurement.nchan_spk = 0; },
                "The number of loudspeakers must be 1 to 16."},
        Refusal{"subwoofer 0", [](Settings& s) { s.measurement.subs = 1; },
                "The first loudspeaker cannot be a subwoofer."},
        Refusal{"21 cells", [](Settings& s) { s.mixer.neq = 21; },
                "The number of equaliser cells is invalid."},
        Refusal{"response as long as the segment", [](Settings& s) { s.main.ir_len_max_ms = 1750.0f; },
                nullptr},
        Refusal{"response longer than the segment", [](Settings& s) { s.main.ir_len_max_ms = 1751.0f; },
                "The impulse-response length must be longer than 0 ms and not longer than the sweep with its "
                "pad."},
        Refusal{"no response", [](Settings& s) { s.main.ir_len_max_ms = 0.0f; },
                "The impulse-response length must be longer than 0 ms and not longer than the sweep with its "
                "pad."},
        Refusal{"no room for the sweep",
                [](Settings& s) {
                  // The segment has 48048 samples and the pad 48000, which leaves 48 for the
                  // sweep. A response of 100 ms is well inside the 1001 ms segment, so its length
                  // cannot be the reason reported.
                  s.measurement.sweep_len_s = 0.001f;
                  s.measurement.sweep_pad_s = 1.0f;
                  s.main.ir_len_max_ms = 100.0f;
                },
                "The sweep pad leaves no room for the sweep."}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

// Whether the library set up for one project holds what it would for
// another: what it is set up with and how the recordings are submitted
// count; names and the mixer's settings do not, nor the points of a curve
// that is not loaded.
struct LibraryChange {
  const char* label;
  // When false, the points still hold values, and the comparison must pass over them.
  bool curveLoaded;  // in both projects before the change
  void (*change)(ProjectState&);
  bool same;
};

class SameCalLibrarySetUp : public ::testing::TestWithParam<LibraryChange> {};

// Both projects start equal and one edit is made to the copy. The comparison is run both ways
// round because its answer must not depend on which project the library was set up for.
TEST_P(SameCalLibrarySetUp, ComparesWhatTheLibraryIsSetUpAndGivenWith) {
  auto project = std::make_unique<ProjectState>();
  const Settings s;
  project->measurement = s.measurement;
  project->main = s.main;
  project->dsp = s.mixer;
  project->measurement.mic_cal_loaded = GetParam().curveLoaded;
  // Non-zero points, so that the table's 0 dB and 25 Hz are real changes; they must be in place
  // before the copy is made.
  project->measurement.mic_cal_Hz[0] = 20.0f;
  project->measurement.mic_cal_dB[0] = 1.5f;
  auto changed = std::make_unique<ProjectState>(*project);
  GetParam().change(*changed);
  EXPECT_EQ(sameCalLibrarySetUp(*project, *changed), GetParam().same);
  EXPECT_EQ(sameCalLibrarySetUp(*changed, *project), GetParam().same);
}

// Of the two mixer edits only the cell count matters: neq goes into the set-up parameters, a gain
// trim does not. A curve point counts only while the curve is loaded, but loading the curve or
// switching it on is a change in itself.
INSTANTIATE_TEST_SUITE_P(
    Table, SameCalLibrarySetUp,
    ::testing::Values(
        LibraryChange{"nothing", true, [](ProjectState&) {}, true},
        LibraryChange{"a position renamed", true,
                      [](ProjectState& p) { p.measurement.names_mic[0][0] = 'X'; }, true},
        LibraryChange{"a gain trim", true, [](ProjectState& p) { p.dsp.gain_trim[0] = -3.0f; }, true},
        LibraryChange{"a point of a curve not loaded", false,
                      [](ProjectState& p) { p.measurement.mic_cal_dB[0] = 0.0f; }, true},
        LibraryChange{"a point of the loaded curve", true,
                      [](ProjectState& p) { p.measurement.mic_cal_dB[0] = 0.0f; }, false},
        LibraryChange{"a frequency of the loaded curve", true,
                      [](ProjectState& p) { p.measurement.mic_cal_Hz[0] = 25.0f; }, false},
        LibraryChange{"a curve loaded", false, [](ProjectState& p) { p.measurement.mic_cal_loaded = 1; },
                      false},
        LibraryChange{"the curve switched on", true, [](ProjectState& p) { p.measurement.mic_cal_on = 1; },
                      false},
        LibraryChange{"the impulse-response length", true,
                      [](ProjectState& p) { p.main.ir_len_max_ms = 400.0f; }, false},
        LibraryChange{"the sweep length", true, [](ProjectState& p) { p.measurement.sweep_len_s = 2.0f; },
                      false},
        LibraryChange{"the position count", true, [](ProjectState& p) { p.measurement.nchan_mic = 4; },
                      false},
        LibraryChange{"a subwoofer", true, [](ProjectState& p) { p.measurement.subs = 0b11000; }, false},
        LibraryChange{"the cell count", true, [](ProjectState& p) { p.dsp.neq = 8; }, false}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

}  // namespace
