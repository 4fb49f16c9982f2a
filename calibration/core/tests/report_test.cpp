/*
 * Checks the equalizer report from its smallest part up: the text line of one cell, the filter
 * coefficients of one cell, then the whole report as text and as a saved file. Small builders fill
 * a zeroed ProjectState with channels, names and cells, and the tests pass it to formatEqLine,
 * reportCellCoefficients, writeReport and saveReport. Coefficients are judged by their frequency
 * response against analog formulas evaluated here in double precision, or byte for byte where
 * equality must be exact. Each test builds its own project, so none depends on another.
 */
#include "report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "project_file_fixture.h"
#include "testsupport/scratch.h"

namespace {

using projectfiletest::firstDifference;
using projectfiletest::golden;
using Complex = std::complex<double>;

// Taking the array by reference keeps its size, so sizeof covers the whole slot and a buffer of
// another length does not compile.
void setName(char (&slot)[PROJECT_NAME_SIZE], const char* name) {
  std::memset(slot, 0, sizeof slot);
  // At most 24 of the 25 bytes are copied and the last stays zero, so a longer name is cut but
  // still terminated.
  std::strncpy(slot, name, sizeof slot - 1);
}

// make_unique value-initialises the record, so each cell starts with type 0, which gives no line,
// and tests set only what they need. The record is too large to pass around by value comfortably.
std::unique_ptr<ProjectState> emptyProject(int channels, int cells) {
  auto state = std::make_unique<ProjectState>();
  state->measurement.nchan_spk = channels;
  state->dsp.neq = cells;
  return state;
}

// Indexes are not checked: channel must be below 16 and cell below 22. Cells at or beyond neq can
// be set too, which reportProject uses.
void setCell(ProjectState& state, int channel, int cell, EqCell eq, int32_t group = 0) {
  state.dsp.eq_cells[channel][cell] = eq;
  state.dsp.eq_grps[channel][cell] = group;
}

std::string line(const ProjectState& state, int channel, int cell, bool withLinks, bool padded) {
  char text[REPORT_LINE_SIZE];
  // The buffer starts full of x, so a refusal that leaves it untouched fails the next check, which
  // wants an empty text exactly when the result is false.
  std::memset(text, 'x', sizeof text);
  const bool given = formatEqLine(state, channel, cell, withLinks, padded, text, sizeof text);
  EXPECT_EQ(given, text[0] != '\0');
  return given ? std::string(text) : std::string("<none>");
}

// ==== The line of a cell ====

TEST(ReportLine, AppendsTheValuesEachTypeUses) {
  // The cell values are the same for each row, so the type alone decides which are printed: gain
  // and Q, gain, Q, or just the frequency. Rounding shows as well: 1234.6 gives 1235, -3.46 gives
  // -3.5 and 1.44 gives 1.4.
  const struct {
    int32_t type;
    const char* expected;
  } rows[] = {
      {5, "Bell  1235Hz -3.5dB Q1.4"},
      {35, "Low Shelving with Q (12dB/oct)  1235Hz -3.5dB Q1.4"},
      {36, "High Shelving with Q (12dB/oct)  1235Hz -3.5dB Q1.4"},
      {3, "Low Shelving (12dB/oct)  1235Hz -3.5dB"},
      {8, "Low Shelving (6dB/oct)  1235Hz -3.5dB"},
      {17, "High Shelving (24dB/oct) B  1235Hz -3.5dB"},
      {6, "All Pass 2 (invert band)  1235Hz Q1.4"},
      {34, "High Pass with Q (12dB/oct)  1235Hz Q1.4"},
      {1, "Low Pass (12dB/oct)  1235Hz"},
      {7, "All Pass 1 (invert high)  1235Hz"},
      {18, "Low Pass (6dB/oct)  1235Hz"},
      {33, "High Pass Lw-R (24dB/oct) B  1235Hz"},
      {0, "<none>"},
      {37, "<none>"},
      {-1, "<none>"},
  };
  auto state = emptyProject(1, 10);
  for (const auto& row : rows) {
    setCell(*state, 0, 0, EqCell{row.type, 1234.6f, -3.46f, 1.44f});
    EXPECT_EQ(line(*state, 0, 0, false, false), row.expected) << row.type;
  }
}

TEST(ReportLine, PadsOnlyTheBellToTwentySixCharacters) {
  auto state = emptyProject(1, 10);
  setCell(*state, 0, 0, EqCell{5, 100.0f, 2.0f, 1.0f});
  setCell(*state, 0, 1, EqCell{1, 100.0f, 0.0f, 1.0f});
  // The four letters of Bell plus 22 spaces make 26 characters, and the usual two spaces follow.
  // The low pass name has only 19 characters and still gets no padding.
  EXPECT_EQ(line(*state, 0, 0, false, true),
            std::string("Bell") + std::string(22, ' ') + "  100Hz 2.0dB Q1.0");
  EXPECT_EQ(line(*state, 0, 1, false, true), "Low Pass (12dB/oct)  100Hz");
}

TEST(ReportLine, ListsLinkedChannelsOncePerCellWhenTwoOrMore) {
  auto state = emptyProject(3, 10);
  setName(state->measurement.names_spk[0], "Left");
  setName(state->measurement.names_spk[1], "Right");
  setName(state->measurement.names_spk[2], "Center");
  const EqCell bell{5, 1000.0f, 3.0f, 2.0f};
  setCell(*state, 0, 0, bell, 4);
  setCell(*state, 1, 2, bell, 4);
  setCell(*state, 1, 3, bell, 4);  // a second member in one channel
  setCell(*state, 2, 0, bell, 7);  // a group with one cell
  // Right appears twice because two of its cells are in group 4. Group 7 has a single member, so
  // its line ends without a list.
  EXPECT_EQ(line(*state, 1, 2, true, false), "Bell  1000Hz 3.0dB Q2.0 - Left Right Right");
  EXPECT_EQ(line(*state, 1, 2, false, false), "Bell  1000Hz 3.0dB Q2.0");
  EXPECT_EQ(line(*state, 2, 0, true, false), "Bell  1000Hz 3.0dB Q2.0");

  // Only channels and cells in use are searched.
  state->measurement.nchan_spk = 1;
  EXPECT_EQ(line(*state, 1, 2, true, false), "Bell  1000Hz 3.0dB Q2.0");
}

// Sixteen channels with 24-character names in one group need more than the
// line holds, and a file with broken links can give more than sixteen
// members: the line stops at its end, the list at sixteen entries.
TEST(ReportLine, StopsAtTheEndOfTheTextAndOfTheList) {
  auto state = emptyProject(DSP_MAX_CHANNELS, 20);
  for (int c = 0; c < DSP_MAX_CHANNELS; ++c) {
    char name[PROJECT_NAME_SIZE];
    std::snprintf(name, sizeof name, "Loudspeaker %02d abcdefghi", c);
    // The formatted name is exactly 24 characters, so with its terminator it fills the 25-byte
    // slot.
    std::memcpy(state->measurement.names_spk[c], name, sizeof name);
    for (int k = 0; k < 20; ++k) setCell(*state, c, k, EqCell{5, 1000.0f, 1.0f, 1.0f}, 1);
  }
  const std::string full = line(*state, 15, 19, true, true);
  EXPECT_EQ(full.size(), REPORT_LINE_SIZE - 1u);
  // Channel 0 has 20 cells in the group, more than the 16 entries, so the list ends before channel
  // 1 is reached.
  EXPECT_EQ(full.find("Loudspeaker 01"), std::string::npos) << "one channel's cells fill the list";

  // formatEqLine is called directly because size 1 leaves an empty text while the result is still
  // true, which the check inside line() would reject.
  for (size_t size : {1u, 5u, 40u}) {
    char text[64];
    std::memset(text, 'x', sizeof text);
    EXPECT_TRUE(formatEqLine(*state, 15, 19, true, false, text, size));
    EXPECT_EQ(std::strlen(text), size - 1) << size;
  }

  // The list stops at sixteen entries even where the text has room.
  auto shortNames = emptyProject(DSP_MAX_CHANNELS, 20);
  for (int c = 0; c < DSP_MAX_CHANNELS; ++c) {
    setName(shortNames->measurement.names_spk[c], c == 0 ? "A" : "B");
    for (int k = 0; k < 20; ++k) setCell(*shortNames, c, k, EqCell{1, 100.0f, 0.0f, 1.0f}, 1);
  }
  EXPECT_EQ(line(*shortNames, 0, 0, true, false),
            "Low Pass (12dB/oct)  100Hz - A A A A A A A A A A A A A A A A");
}

TEST(ReportLine, RefusesCellsOutsideTheRecord) {
  auto state = emptyProject(1, 10);
  char text[8] = "x";
  // The indexes tried are one below the first channel and the first channel and cell past the end.
  // The text starts as "x", so the last check shows that a refusal cleared it.
  EXPECT_FALSE(formatEqLine(*state, -1, 0, false, false, text, sizeof text));
  EXPECT_FALSE(formatEqLine(*state, DSP_MAX_CHANNELS, 0, false, false, text, sizeof text));
  EXPECT_FALSE(formatEqLine(*state, 0, DSP_MAX_EQ_CELLS, false, false, text, sizeof text));
  EXPECT_STREQ(text, "");
}

// ==== Coefficients at 48000 Hz ====
// Each section is the bilinear transform of an analog prototype H(S) with
// S = j tan(pi f / fs) / tan(pi F / fs); the test evaluates the prototypes of
// the box's types directly in double precision and compares the responses.

constexpr double kFs = 48000.0;
constexpr double kPi = 3.14159265358979323846;

// Evaluates the section at z = exp(j 2 pi f / fs). The denominator starts with 1 and adds a1 and
// a2, so the coefficients must be normalised and carry that sign.
Complex response(const BiquadCoeffs& c, double f) {
  const Complex z1 = std::polar(1.0, -2 * kPi * f / kFs);
  return (double(c.b0) + double(c.b1) * z1 + double(c.b2) * z1 * z1) /
         (1.0 + double(c.a1) * z1 + double(c.a2) * z1 * z1);
}

// At f equal to the corner the result is exactly j, so each prototype can be written for a corner
// of 1.
Complex warpedS(double f, double corner) {
  return Complex(0, std::tan(kPi * f / kFs) / std::tan(kPi * corner / kFs));
}

using Prototype = std::function<Complex(Complex S, double A, double Q)>;

// The gain is V squared at S = 0 and tends to 1 for large S. Callers therefore pass the square
// root of the gain this section has to give.
Complex lowShelf2(Complex S, double V, double p) {
  return (S * S + 2 * p * V * S + V * V) / (S * S + 2 * p * S + 1.0);
}
// Mirror image of lowShelf2: 1 at S = 0 and V squared for large S.
Complex highShelf2(Complex S, double V, double p) {
  return (V * V * S * S + 2 * p * V * S + 1.0) / (S * S + 2 * p * S + 1.0);
}
// Both kinds share the denominator; p is the damping, equal to 1 / (2Q) of the section.
Complex pass2(Complex S, double p, bool high) {
  return (high ? S * S : Complex(1)) / (S * S + 2 * p * S + 1.0);
}

// Pole angle cosines of Butterworth filters: 0.707 for order two, 0.5 for the second-order part of
// order three, and the pair 0.383 and 0.924 for order four.
const double kP2 = std::cos(kPi / 4), kP3 = std::cos(kPi / 3), kP4a = std::cos(3 * kPi / 8),
             kP4b = std::cos(kPi / 8);

// Maps the cell's Q to the damping p. The two branches meet at Q = 0.2, where both give 1 / 1.42;
// Q = 2 gives about 0.517.
double highPassQPole(double Q) { return Q < 0.2 ? 1 / 1.42 : 1 / (2 * (0.71 + (Q - 0.2) / 7)); }
// Same scheme with a far more damped start: 10 up to Q = 0.2, about 1.63 at Q = 2 and 0.38 at Q =
// 9.
double shelfQPole(double Q) { return Q < 0.2 ? 10.0 : 1 / (2 * (0.05 + (Q - 0.2) / 7)); }

struct PrototypeRow {
  int32_t libraryType;
  const char* label;
  // All rows share one signature; A is the linear gain, not dB, and prototypes without gain or Q
  // ignore those arguments.
  Prototype h;
};

// Covers types 1 to 36 except 5 and 6, which have tests of their own. The A and B rows of a steep
// filter are its two sections, and their gains multiply: for 18 dB/oct the cube root of A times
// its square gives A. The shelf formulas hold for boosts only; a cut made by putting A below 1
// into them would not be the inverse of the boost.
const PrototypeRow kPrototypes[] = {
    {3, "LS 12", [](Complex S, double A, double) { return lowShelf2(S, std::sqrt(A), kP2); }},
    {4, "HS 12", [](Complex S, double A, double) { return highShelf2(S, std::sqrt(A), kP2); }},
    {1, "LP 12", [](Complex S, double, double) { return pass2(S, kP2, false); }},
    {24, "LP 12 for LR 24", [](Complex S, double, double) { return pass2(S, kP2, false); }},
    {25, "LP 12 for LR 24 B", [](Complex S, double, double) { return pass2(S, kP2, false); }},
    {2, "HP 12", [](Complex S, double, double) { return pass2(S, kP2, true); }},
    {32, "HP 12 for LR 24", [](Complex S, double, double) { return pass2(S, kP2, true); }},
    {33, "HP 12 for LR 24 B", [](Complex S, double, double) { return pass2(S, kP2, true); }},
    {7, "AP1", [](Complex S, double, double) { return (1.0 - S) / (1.0 + S); }},
    {8, "LS 6", [](Complex S, double A, double) { return (S + A) / (S + 1.0); }},
    {9, "LS 18 A", [](Complex S, double A, double) { return (S + std::cbrt(A)) / (S + 1.0); }},
    {10, "LS 18 B", [](Complex S, double A, double) { return lowShelf2(S, std::cbrt(A), kP3); }},
    {11, "LS 24 A", [](Complex S, double A, double) { return lowShelf2(S, std::pow(A, 0.25), kP4a); }},
    {12, "LS 24 B", [](Complex S, double A, double) { return lowShelf2(S, std::pow(A, 0.25), kP4b); }},
    {13, "HS 6", [](Complex S, double A, double) { return (A * S + 1.0) / (S + 1.0); }},
    {14, "HS 18 A", [](Complex S, double A, double) { return (std::cbrt(A) * S + 1.0) / (S + 1.0); }},
    {15, "HS 18 B", [](Complex S, double A, double) { return highShelf2(S, std::cbrt(A), kP3); }},
    {16, "HS 24 A", [](Complex S, double A, double) { return highShelf2(S, std::pow(A, 0.25), kP4a); }},
    {17, "HS 24 B", [](Complex S, double A, double) { return highShelf2(S, std::pow(A, 0.25), kP4b); }},
    {18, "LP 6", [](Complex S, double, double) { return 1.0 / (S + 1.0); }},
    {19, "LP Lw-R 12", [](Complex S, double, double) { return 1.0 / ((S + 1.0) * (S + 1.0)); }},
    {20, "LP 18 A", [](Complex S, double, double) { return 1.0 / (S + 1.0); }},
    {21, "LP 18 B", [](Complex S, double, double) { return pass2(S, kP3, false); }},
    {22, "LP 24 A", [](Complex S, double, double) { return pass2(S, kP4a, false); }},
    {23, "LP 24 B", [](Complex S, double, double) { return pass2(S, kP4b, false); }},
    {26, "HP 6", [](Complex S, double, double) { return S / (S + 1.0); }},
    {27, "HP Lw-R 12", [](Complex S, double, double) { return S * S / ((S + 1.0) * (S + 1.0)); }},
    {28, "HP 18 A", [](Complex S, double, double) { return S / (S + 1.0); }},
    {29, "HP 18 B", [](Complex S, double, double) { return pass2(S, kP3, true); }},
    {30, "HP 24 A", [](Complex S, double, double) { return pass2(S, kP4a, true); }},
    {31, "HP 24 B", [](Complex S, double, double) { return pass2(S, kP4b, true); }},
    {34, "HP with Q", [](Complex S, double, double Q) { return pass2(S, highPassQPole(Q), true); }},
    {35, "LS with Q",
     [](Complex S, double A, double Q) { return lowShelf2(S, std::sqrt(A), shelfQPole(Q)); }},
    {36, "HS with Q",
     [](Complex S, double A, double Q) { return highShelf2(S, std::sqrt(A), shelfQPole(Q)); }},
};

TEST(ReportCoefficients, EachBoxTypeMatchesItsAnalogPrototype) {
  const double corner = 1000.0, gain_dB = 7.5;
  // The values lie below, at and above the point where the Q mappings change branch. Types without
  // Q have to give the same response for all four.
  for (const double Q : {0.1, 0.2, 2.0, 9.0}) {
    for (const auto& row : kPrototypes) {
      const BiquadCoeffs c =
          reportCellCoefficients(EqCell{row.libraryType, float(corner), float(gain_dB), float(Q)});
      for (const double f : {30.0, 200.0, 1000.0, 4000.0, 15000.0}) {
        const Complex expected = row.h(warpedS(f, corner), std::pow(10.0, gain_dB / 20), Q);
        // The tolerance is relative where the expected response exceeds 1 and absolute below that,
        // because a high pass at 30 Hz is so close to zero that a relative limit would demand more
        // than float coefficients can give.
        EXPECT_LT(std::abs(response(c, f) - expected), 2e-4 * std::max(1.0, std::abs(expected)))
            << row.label << " Q " << Q << " at " << f << " Hz";
      }
    }
  }
}

TEST(ReportCoefficients, AllPassTwoTurnsByHalfACycleAtItsFrequency) {
  const BiquadCoeffs c = reportCellCoefficients(EqCell{6, 2000.0f, 0.0f, 3.0f});
  for (const double f : {50.0, 1900.0, 2000.0, 2100.0, 20000.0})
    EXPECT_NEAR(std::abs(response(c, f)), 1.0, 1e-5) << f;
  // A response of -1 is half a cycle at full level, which the magnitude checks above cannot tell
  // from no change at all.
  EXPECT_NEAR(std::abs(response(c, 2000.0) - Complex(-1.0)), 0.0, 1e-5);
}

TEST(ReportCoefficients, BellIsTheLibraryPeak) {
  BiquadCoeffs expected;
  kv_biquad_peak(&expected, 1000.0f, 3.0f, 1.4f, 48000.0f);
  const BiquadCoeffs c = reportCellCoefficients(EqCell{5, 1000.0f, 3.0f, 1.4f});
  // Compares bytes, so the cell's frequency, gain and Q must reach kv_biquad_peak unaltered; the
  // next check makes sure that the peak really is 3 dB.
  EXPECT_EQ(std::memcmp(&c, &expected, sizeof c), 0);
  EXPECT_NEAR(20 * std::log10(std::abs(response(c, 1000.0))), 3.0, 1e-4);
}

// A shelf's cut is the exact inverse of its boost (to the precision of
// float coefficients).
TEST(ReportCoefficients, ShelfCutIsTheInverseOfTheBoost) {
  for (const int32_t type : {3, 4, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 35, 36}) {
    // The product of the complex responses has to be 1, so the phases must cancel as well as the
    // levels. This covers the cuts that the prototype table leaves out.
    const BiquadCoeffs boost = reportCellCoefficients(EqCell{type, 300.0f, 9.0f, 1.5f});
    const BiquadCoeffs cut = reportCellCoefficients(EqCell{type, 300.0f, -9.0f, 1.5f});
    for (const double f : {20.0, 150.0, 300.0, 600.0, 5000.0, 22000.0})
      EXPECT_LT(std::abs(response(boost, f) * response(cut, f) - 1.0), 5e-4) << type << " at " << f;
  }
}

TEST(ReportCoefficients, IdentityOutsideTheDesignRange) {
  // The rows bracket each limit from both sides: gain between 0.01 and 0.02 dB, and frequency
  // between 10 and 20 Hz and just above 45600 Hz. The gain limit applies to bells and shelves, not
  // to passes.
  const struct {
    EqCell cell;
    bool identity;
    const char* label;
  } rows[] = {
      {{5, 1000.0f, 0.005f, 1.0f}, true, "Bell at 0.005 dB"},
      {{5, 1000.0f, -0.01f, 1.0f}, true, "Bell at -0.01 dB"},
      {{5, 1000.0f, 0.02f, 1.0f}, false, "Bell at 0.02 dB"},
      {{1, 10.0f, 0.0f, 1.0f}, true, "low pass at 10 Hz"},
      {{1, 20.0f, 0.0f, 1.0f}, false, "low pass at 20 Hz"},
      {{1, 45600.0f, 0.0f, 1.0f}, false, "low pass at 45600 Hz"},
      {{1, 46000.0f, 0.0f, 1.0f}, true, "low pass above 45600 Hz"},
      {{2, 1000.0f, 0.0f, 1.0f}, false, "high pass needs no gain"},
      {{7, 1000.0f, 0.0f, 1.0f}, false, "all pass needs no gain"},
      {{3, 1000.0f, 0.0f, 1.0f}, true, "shelf at 0 dB"},
      {{36, 1000.0f, 0.0f, 1.0f}, true, "shelf with Q at 0 dB"},
      {{0, 1000.0f, 6.0f, 1.0f}, true, "Off"},
      {{40, 1000.0f, 6.0f, 1.0f}, true, "no such type"},
  };
  const BiquadCoeffs identity = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  for (const auto& row : rows) {
    const BiquadCoeffs c = reportCellCoefficients(row.cell);
    EXPECT_EQ(std::memcmp(&c, &identity, sizeof c) == 0, row.identity) << row.label;
  }
}

// Above half the rate the section is designed at 24000 Hz.
TEST(ReportCoefficients, FrequenciesAboveHalfTheRateDesignAtIt) {
  // At 30000 Hz tan(pi F / fs) would be negative, about -2.41, and no longer describe a corner, so
  // the result has to equal the one for 24000 Hz byte for byte.
  const BiquadCoeffs at30k = reportCellCoefficients(EqCell{2, 30000.0f, 0.0f, 1.0f});
  const BiquadCoeffs at24k = reportCellCoefficients(EqCell{2, 24000.0f, 0.0f, 1.0f});
  EXPECT_EQ(std::memcmp(&at30k, &at24k, sizeof at30k), 0);
}

// ==== The report ====

// Three loudspeakers: a Bell at +3 dB, a 24 dB/oct low shelf pair linked
// across two channels, a low pass at 10 Hz, a cell at 30 kHz, a Bell at
// 0.005 dB and an empty channel.
std::unique_ptr<ProjectState> reportProject() {
  auto state = emptyProject(3, 10);
  setName(state->measurement.names_spk[0], "Left");
  setName(state->measurement.names_spk[1], "Right");
  setName(state->measurement.names_spk[2], "Center");
  DspParams& d = state->dsp;
  d.gain_trim[0] = 1.5f;
  d.delay_trim[0] = 2.3f;
  d.gain_trim[1] = -3.04f;
  d.delay_trim[1] = -0.46f;
  d.polarity[1] = 1;
  d.gain_trim[2] = -20.1f;
  setCell(*state, 0, 0, EqCell{5, 1000.0f, 3.0f, 1.4f});
  // The 24 dB/oct shelf takes two cells, type 11 and type 12, each in its own link group. The
  // matching cells of the other channel stand at different indexes, so only the group number
  // connects them.
  setCell(*state, 0, 2, EqCell{11, 80.0f, 4.0f, 1.0f}, 1);
  setCell(*state, 0, 3, EqCell{12, 80.0f, 4.0f, 1.0f}, 2);
  setCell(*state, 0, 5, EqCell{1, 10.0f, 0.0f, 1.0f});
  setCell(*state, 1, 0, EqCell{11, 80.0f, 4.0f, 1.0f}, 1);
  setCell(*state, 1, 1, EqCell{12, 80.0f, 4.0f, 1.0f}, 2);
  setCell(*state, 1, 4, EqCell{1, 30000.0f, 0.0f, 0.7f});
  setCell(*state, 1, 9, EqCell{5, 500.0f, 0.005f, 2.0f});
  setCell(*state, 1, 10, EqCell{5, 700.0f, 6.0f, 2.0f});  // beyond neq: not reported
  setCell(*state, 2, 1, EqCell{0, 100.0f, 5.0f, 1.0f});
  return state;
}

// Collects what writeReport prints into a string. The lambda turns its true into 0 and its false
// into 1, the status the helper expects from a writer.
std::string reportText(const ProjectState& state) {
  return projectfiletest::written([](const ProjectState& s, FILE* f) { return writeReport(f, s) ? 0 : 1; },
                                  state);
}

TEST(Report, MatchesTheReviewedGoldenFile) {
  // The expected text belongs to reportProject, so changing that project's values means updating
  // the stored file as well.
  const std::string expected = golden("report.txt");
  const std::string actual = reportText(*reportProject());
  EXPECT_EQ(actual, expected) << firstDifference(expected, actual);
}

TEST(Report, LinkedPairShowsBothChannelsInTheMenuLine) {
  auto state = reportProject();
  // The members are cell 2 of Left and cell 0 of Right, listed in channel order and not starting
  // with the cell asked for. Padding is requested but has no effect on a shelf.
  EXPECT_EQ(line(*state, 1, 0, true, true), "Low Shelving (24dB/oct)  80Hz 4.0dB - Left Right");
}

TEST(Report, ChannelWithoutCellsInUseSaysNoEqualizers) {
  auto state = reportProject();
  state->dsp.neq = 0;
  const std::string text = reportText(*state);
  size_t count = 0;
  for (size_t at = text.find("No Equalizers\n"); at != std::string::npos;
       at = text.find("No Equalizers\n", at + 1))
    ++count;
  // Three channels give six matches, so the phrase appears twice as often as there are channels.
  EXPECT_EQ(count, 6u);
}

// Values that round to zero print without a sign; those that do not keep it.
TEST(Report, ValuesRoundingToZeroPrintWithoutSign) {
  auto state = emptyProject(1, 2);
  setName(state->measurement.names_spk[0], "Left");
  state->dsp.gain_trim[0] = -0.04f;
  state->dsp.delay_trim[0] = -0.049f;
  // -0.04 rounds to zero and must lose its sign, while -0.06 in the next cell rounds to -0.1 and
  // must keep it.
  setCell(*state, 0, 0, EqCell{5, 1000.0f, -0.04f, 1.0f});
  setCell(*state, 0, 1, EqCell{3, 100.0f, -0.06f, 1.0f});
  const std::string text = reportText(*state);
  EXPECT_NE(text.find("Gain: 0.0 dB\nDelay: 0.0 ms\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    Bell  1000Hz 0.0dB Q1.0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  100Hz -0.1dB\n"), std::string::npos) << text;
  // Searches the whole report, so a number such as -0.05 printed anywhere in it would fail this
  // check too.
  EXPECT_EQ(text.find("-0.0"), std::string::npos) << text;
}

TEST(Report, SavedSafelyAndRefusedWhereTheFolderIsMissing) {
  testsupport::ScratchEnvironment scratch;
  const std::string path = scratch.path("report.txt");
  auto state = reportProject();
  // ASSERT stops the test here, since the comparison below needs the file to exist.
  ASSERT_TRUE(saveReport(path.c_str(), *state));
  EXPECT_EQ(testsupport::readFile(path), reportText(*state));
  // A missing folder is reported as a failure and not created on the way.
  EXPECT_FALSE(saveReport(scratch.path("missing/report.txt").c_str(), *state));
}

}  // namespace
