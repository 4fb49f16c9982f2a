/*
 * Turns a project's per-channel processing settings into a plain-text report and saves it to a
 * file. saveReport opens the file and writeReport fills it in two passes over the channels in use:
 * first gain, delay, polarity and the equaliser lines, then the biquad coefficients at 48000 Hz.
 * Both passes take their cells from reportedCells, which asks formatEqLine whether a cell has a
 * line, so the two lists match in content and order. For the numbers, reportCellCoefficients maps
 * a cell's type to a device type and picks an identity, a peak from kv_biquad_peak or a
 * deviceSection design.
 */
#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/safe_file.h"
#include "eq_types.h"

namespace {

// An int because it also serves as the precision of %.*s, which printf reads as an int.
constexpr int kNameChars = PROJECT_NAME_SIZE - 1;
constexpr double kReportRateHz = 48000.0;
constexpr double kPi = 3.14159265358979323846;

// ==== Bounded text ====

// Text that grows up to its capacity and always ends with a zero.
class BoundedText {
 public:
  // The buffer stays the caller's and needs a size of at least 1: the terminator is written at
  // once, and size_ - 1 in append would wrap for 0.
  BoundedText(char* text, size_t size) : text_(text), size_(size) { text_[0] = '\0'; }

  // Copies what fits and silently drops the rest. length_ stays at most size_ - 1, so the
  // subtraction cannot wrap: with size 8 and length 5, a 4-character part loses its last 2. The
  // part needs no terminator within maxChars.
  void append(const char* part, size_t maxChars) {
    const size_t n = std::min({strnlen(part, maxChars), size_ - 1 - length_});
    std::memcpy(text_ + length_, part, n);
    length_ += n;
    text_[length_] = '\0';
  }

  // The format is argument 2 because the implicit this counts as 1. The piece is cut to
  // REPORT_LINE_SIZE - 1 characters first, then append cuts it to the room left.
  __attribute__((format(printf, 2, 3))) void appendf(const char* format, ...) {
    char part[REPORT_LINE_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(part, sizeof part, format, args);
    va_end(args);
    append(part, sizeof part);
  }

 private:
  char* text_;
  size_t size_;
  size_t length_ = 0;
};

// A value printed with one decimal: one that rounds to zero prints as 0.0,
// never as -0.0.
double oneDecimal(double value) { return std::fabs(value) < 0.05 ? 0.0 : value; }

// Clamped because the count bounds loops that index per-channel arrays. A negative count becomes
// 0, which leaves both parts of the report with their titles alone.
int channelsInUse(const ProjectState& state) {
  return std::clamp(static_cast<int>(state.measurement.nchan_spk), 0, static_cast<int>(DSP_MAX_CHANNELS));
}

int cellsInUse(const DspParams& dsp) {
  return std::clamp(static_cast<int>(dsp.neq), 0, static_cast<int>(DSP_MAX_EQ_CELLS));
}

void appendValues(BoundedText& text, const EqCell& cell) {
  // These are the project's own type codes, not the device types that deviceSection switches on,
  // so the two numberings must not be mixed.
  const int32_t t = cell.type;
  if (t == 5 || t == 35 || t == 36)
    text.appendf("  %.0fHz %.1fdB Q%.1f", cell.freq, oneDecimal(cell.gain), cell.qfct);
  else if (t == 3 || t == 4 || (t >= 8 && t <= 17))
    text.appendf("  %.0fHz %.1fdB", cell.freq, oneDecimal(cell.gain));
  else if (t == 6 || t == 34)
    text.appendf("  %.0fHz Q%.1f", cell.freq, cell.qfct);
  else
    text.appendf("  %.0fHz", cell.freq);
}

// Every cell of group `group` among the cells in use, channels first; the
// list keeps the first REPORT_MAX_LINKED.
void appendLinks(BoundedText& text, const ProjectState& state, int32_t group) {
  int linked[REPORT_MAX_LINKED];
  int count = 0;
  // The limit is tested in the inner loop, ahead of the store, so linked cannot overrun. A channel
  // with two cells in the group is listed twice.
  for (int d = 0; d < channelsInUse(state); ++d)
    for (int k = 0; k < cellsInUse(state.dsp) && count < REPORT_MAX_LINKED; ++k)
      if (state.dsp.eq_grps[d][k] == group) linked[count++] = d;
  // The cell being printed is counted too if it is in use, so one entry means there is nothing to
  // link it to.
  if (count < 2) return;
  text.append(" -", 2);
  for (int i = 0; i < count; ++i) {
    text.append(" ", 1);
    text.append(state.measurement.names_spk[linked[i]], kNameChars);
  }
}

// ==== Section designs at 48000 Hz ====
// The box's equaliser sections: bilinear transforms of analog prototypes in
// the variable S = s / wc, prewarped with K = tan(pi F / fs). A shelf's cut
// is the mirror of its boost: scaling the corner by V makes it the exact
// inverse of the boost with the opposite gain.

struct Section {
  // Coefficients of a section whose a0 is 1 and therefore not stored.
  double b0, b1, b2, a1, a2;
};

constexpr Section kIdentity = {1.0, 0.0, 0.0, 0.0, 0.0};

Section divided(double b0, double b1, double b2, double a1, double a2, double a0) {
  return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

// (S^2 + 2pV S + V^2) / (S^2 + 2p S + 1)
Section lowShelf2(double K, double V, double p, bool cut) {
  // c stands for S in the bilinear transform. At DC the response is V * V, so callers pass a root
  // of the wanted gain; at the top of the band it is 1.
  const double c = (cut ? V : 1.0) / K;
  return divided(c * c + 2 * p * V * c + V * V, 2 * (V * V - c * c), c * c - 2 * p * V * c + V * V,
                 2 * (1 - c * c), c * c - 2 * p * c + 1, c * c + 2 * p * c + 1);
}

// (V^2 S^2 + 2pV S + 1) / (S^2 + 2p S + 1)
Section highShelf2(double K, double V, double p, bool cut) {
  // Mirror of lowShelf2: the gain V * V is reached at the top of the band and DC stays at 1.
  const double k = K * (cut ? V : 1.0);
  return divided(V * V + 2 * p * V * k + k * k, 2 * (k * k - V * V), V * V - 2 * p * V * k + k * k,
                 2 * (k * k - 1), k * k - 2 * p * k + 1, k * k + 2 * p * k + 1);
}

// (S + V) / (S + 1)
Section lowShelf1(double K, double V, bool cut) {
  // First order, so the full gain is V, not V * V. With K = 1 and V = 2 the result is b0 = 1.5, b1
  // = 0.5, a1 = 0: gain 2 at DC and 1 at the top.
  const double c = (cut ? V : 1.0) / K;
  return divided(V + c, V - c, 0.0, 1 - c, 0.0, 1 + c);
}

// (V S + 1) / (S + 1)
Section highShelf1(double K, double V, bool cut) {
  const double k = K * (cut ? V : 1.0);
  return divided(V + k, k - V, 0.0, k - 1, 0.0, 1 + k);
}

// 1 / (S^2 + 2p S + 1)
Section lowPass2(double K, double p) {
  const double c = 1.0 / K;
  return divided(1.0, 2.0, 1.0, 2 * (1 - c * c), c * c - 2 * p * c + 1, c * c + 2 * p * c + 1);
}

// S^2 / (S^2 + 2p S + 1)
Section highPass2(double K, double p) {
  return divided(1.0, -2.0, 1.0, 2 * (K * K - 1), K * K - 2 * p * K + 1, K * K + 2 * p * K + 1);
}

// 1 / (S + 1)
Section lowPass1(double K) { return divided(K, K, 0.0, K - 1, 0.0, K + 1); }

// S / (S + 1)
Section highPass1(double K) { return divided(1.0, -1.0, 0.0, K - 1, 0.0, K + 1); }

// 1 / (S + 1)^2
Section linkwitzRileyLowPass(double K) {
  // The first-order section has gain h and denominator coefficient r; squaring it gives the five
  // values. At 12000 Hz K is 1, so h = 0.5, r = 0 and the numerator is 0.25, 0.5, 0.25.
  const double h = K / (K + 1), r = (K - 1) / (K + 1);
  return {h * h, 2 * h * h, h * h, 2 * r, r * r};
}

// S^2 / (S + 1)^2
Section linkwitzRileyHighPass(double K) {
  const double h = 1 / (K + 1), r = (K - 1) / (K + 1);
  return {h * h, -2 * h * h, h * h, 2 * r, r * r};
}

// Phase -180 degrees at F, bandwidth from Q.
Section allPass2(double F, double Q) {
  // The numerator is the denominator in reverse order, which keeps the magnitude at 1 for any
  // frequency. Changing one coefficient without its mirror breaks that.
  const double s = std::tan(kPi * F / (Q * kReportRateHz));
  const double alpha = (s - 1) / (s + 1);
  const double cw = std::cos(2 * kPi * F / kReportRateHz);
  return {-alpha, -(1 - alpha) * cw, 1.0, -(1 - alpha) * cw, -alpha};
}

// Phase -90 degrees at F.
Section allPass1(double K) {
  const double beta = (K - 1) / (K + 1);
  return {beta, 1.0, 0.0, beta, 0.0};
}

// Pole parameters of the fixed types: cos(pi/4), cos(pi/3), cos(3 pi/8), cos(pi/8).
constexpr double kButterworth2 = 0.7071067811865475;
constexpr double kThirdOrder = 0.5;
constexpr double kFourthOrderA = 0.3826834323650898;
constexpr double kFourthOrderB = 0.9238795325112867;

// The Q-dependent pole parameters, in single precision as the box computes them.
double highPassQPole(float Q) {
  // Q of 0.2 gives q1 = 0.71, and lower values are held there. Q of 7.2 gives 1.71, a pole
  // parameter of about 0.292.
  const float q1 = 0.71f + (Q - 0.2f) / 7.0f;
  return q1 < 0.71f ? static_cast<double>(1.0f / 1.42f) : static_cast<double>(1.0f / (2.0f * q1));
}

double shelfQPole(float Q) {
  // Same mapping as highPassQPole with a lower floor: Q of 0.2 or less gives 10, Q of 7.2 gives
  // about 0.476.
  const float q2 = 0.05f + (Q - 0.2f) / 7.0f;
  return q2 < 0.05f ? static_cast<double>(1.0f / 0.1f) : static_cast<double>(1.0f / (2.0f * q2));
}

// Device types whose response depends on gain, the peak and the shelves; near 0 dB they are
// reported as an identity.
bool needsGain(int32_t deviceType) {
  return (deviceType >= 1 && deviceType <= 3) || (deviceType >= 8 && deviceType <= 17) || deviceType == 31 ||
         deviceType == 32;
}

Section deviceSection(int32_t deviceType, const EqCell& cell) {
  // Cells may go up to 45600 Hz, beyond half the report rate. Without this limit the tangent would
  // turn negative: at 30000 Hz it would be about -2.41.
  const double F = std::min(static_cast<double>(cell.freq), kReportRateHz / 2);
  const double K = std::tan(kPi * F / kReportRateHz);
  const double A = std::pow(10.0, cell.gain / 20.0);
  const bool cut = cell.gain < 0.0f;
  // Shares of the gain for shelves built from several sections. For 12 dB, types 9 and 10 use
  // third and give 4 dB and 8 dB; types 11 and 12 use quarter and give 6 dB each.
  const double half = std::sqrt(A), third = std::cbrt(A), quarter = std::sqrt(half);
  switch (deviceType) {
    case 2:
      return lowShelf2(K, half, kButterworth2, cut);
    case 3:
      return highShelf2(K, half, kButterworth2, cut);
    case 4:
      return lowPass2(K, kButterworth2);
    case 5:
      return highPass2(K, kButterworth2);
    case 6:
      return allPass2(F, cell.qfct);
    case 7:
      return allPass1(K);
    case 8:
      return lowShelf1(K, A, cut);
    case 9:
      return lowShelf1(K, third, cut);
    case 10:
      return lowShelf2(K, third, kThirdOrder, cut);
    case 11:
      return lowShelf2(K, quarter, kFourthOrderA, cut);
    case 12:
      return lowShelf2(K, quarter, kFourthOrderB, cut);
    case 13:
      return highShelf1(K, A, cut);
    case 14:
      return highShelf1(K, third, cut);
    case 15:
      return highShelf2(K, third, kThirdOrder, cut);
    case 16:
      return highShelf2(K, quarter, kFourthOrderA, cut);
    case 17:
      return highShelf2(K, quarter, kFourthOrderB, cut);
    case 18:
      return lowPass1(K);
    case 19:
      return linkwitzRileyLowPass(K);
    case 20:
      return lowPass1(K);
    case 21:
      return lowPass2(K, kThirdOrder);
    case 22:
      return lowPass2(K, kFourthOrderA);
    case 23:
      return lowPass2(K, kFourthOrderB);
    case 24:
      return highPass1(K);
    case 25:
      return linkwitzRileyHighPass(K);
    case 26:
      return highPass1(K);
    case 27:
      return highPass2(K, kThirdOrder);
    case 28:
      return highPass2(K, kFourthOrderA);
    case 29:
      return highPass2(K, kFourthOrderB);
    case 30:
      return highPass2(K, highPassQPole(cell.qfct));
    case 31:
      return lowShelf2(K, half, shelfQPole(cell.qfct), cut);
    case 32:
      return highShelf2(K, half, shelfQPole(cell.qfct), cut);
    default:
      return kIdentity;
  }
}

// ==== The report ====

const char* const kRule = "==================================================\n";

// The cells of a channel that have a line, in cell order.
struct ChannelCells {
  // Entries from count onwards are left unset and must not be read.
  int cells[DSP_MAX_EQ_CELLS];
  int count = 0;
};

// Runs formatEqLine for its result alone and discards the text, so the rule for what counts as a
// reported cell lives in one place.
ChannelCells reportedCells(const ProjectState& state, int channel) {
  ChannelCells listed;
  char line[REPORT_LINE_SIZE];
  for (int k = 0; k < cellsInUse(state.dsp); ++k)
    if (formatEqLine(state, channel, k, false, false, line, sizeof line)) listed.cells[listed.count++] = k;
  return listed;
}

void writeCellCount(FILE* file, int count) {
  if (count == 0)
    std::fputs("No Equalizers\n", file);
  else
    std::fprintf(file, "%d Equalizers:\n", count);
}

void writeChannelHeading(FILE* file, const ProjectState& state, int channel) {
  std::fprintf(file, "============= %.*s =============\n", kNameChars, state.measurement.names_spk[channel]);
}

void writeProcessing(FILE* file, const ProjectState& state, int channel) {
  const DspParams& dsp = state.dsp;
  writeChannelHeading(file, state, channel);
  std::fprintf(file, "Gain: %.1f dB\n", oneDecimal(dsp.gain_trim[channel]));
  std::fprintf(file, "Delay: %.1f ms\n", oneDecimal(dsp.delay_trim[channel]));
  std::fprintf(file, "Polarity: %s\n", dsp.polarity[channel] != 0 ? "On" : "Off");
  const ChannelCells listed = reportedCells(state, channel);
  writeCellCount(file, listed.count);
  char line[REPORT_LINE_SIZE];
  for (int i = 0; i < listed.count; ++i) {
    // The result needs no test: reportedCells has already accepted this cell with the same
    // arguments.
    formatEqLine(state, channel, listed.cells[i], false, false, line, sizeof line);
    std::fprintf(file, "    %s\n", line);
  }
  std::fputs("\n", file);
}

void writeCoefficients(FILE* file, const ProjectState& state, int channel) {
  writeChannelHeading(file, state, channel);
  const ChannelCells listed = reportedCells(state, channel);
  writeCellCount(file, listed.count);
  for (int i = 0; i < listed.count; ++i) {
    // A listed cell with no effect, such as a shelf at 0 dB, still gets its identity rows, so the
    // nth block here belongs to the nth line of the processing part.
    const BiquadCoeffs c = reportCellCoefficients(state.dsp.eq_cells[channel][listed.cells[i]]);
    // Denominator first, with a0 written out as 1.0, then the numerator. The empty string with
    // width 4 makes the indent.
    std::fprintf(file, "%*s%f, %f, %f\n%*s%f, %f, %f\n\n", 4, "", 1.0, c.a1, c.a2, 4, "", c.b0, c.b1, c.b2);
  }
  std::fputs("\n", file);
}

}  // namespace

// Returns false for a bad index or a type without a name, and true even if the text was cut short.
// Indices are checked against the array limits, not the counts in use, so a cell beyond neq can be
// formatted.
bool formatEqLine(const ProjectState& state, int channel, int cell, bool withLinks, bool padded, char* text,
                  size_t size) {
  // Must come before the BoundedText, whose constructor writes to the buffer.
  if (text == nullptr || size == 0) return false;
  BoundedText line(text, size);
  // Tested after the BoundedText is made, so a refused cell leaves an empty string and not old
  // text.
  if (channel < 0 || channel >= DSP_MAX_CHANNELS || cell < 0 || cell >= DSP_MAX_EQ_CELLS) return false;
  const EqCell& eq = state.dsp.eq_cells[channel][cell];
  // The type indexes the name tables below, so it has to be within 1 and CAL_EQ_TYPE_COUNT - 1.
  if (eq.type <= 0 || eq.type >= CAL_EQ_TYPE_COUNT) return false;

  const char* name = (padded ? kCalEqTypeNamesPadded : kCalEqTypeNames)[eq.type];
  line.append(name, std::strlen(name));
  appendValues(line, eq);
  const int32_t group = state.dsp.eq_grps[channel][cell];
  // Group 0 means not linked; without this test, cells with group 0 would be shown as linked to
  // one another.
  if (withLinks && group != 0) appendLinks(line, state, group);
  return true;
}

// Gives coefficients for any cell, falling back to an identity for an unmapped type, a frequency
// outside 20 to 45600 Hz, or a gain type within 0.01 dB of zero. A low shelf at 0.005 dB yields 1,
// 0, 0, 0, 0. A NaN frequency fails both comparisons and ends there too.
BiquadCoeffs reportCellCoefficients(const EqCell& cell) {
  const int32_t deviceType = deviceEqType(cell.type);
  const bool inRange = cell.freq >= 20.0f && cell.freq <= 45600.0f;
  const bool audible = !needsGain(deviceType) || std::fabs(cell.gain) > 0.01f;
  BiquadCoeffs out = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  if (deviceType <= 0 || !inRange || !audible) return out;
  if (deviceType == 1) {
    kv_biquad_peak(&out, cell.freq, cell.gain, cell.qfct, static_cast<float>(kReportRateHz));
    return out;
  }
  // Designed in double and narrowed at the very end, because at low frequencies the terms nearly
  // cancel.
  const Section s = deviceSection(deviceType, cell);
  return {static_cast<float>(s.b0), static_cast<float>(s.b1), static_cast<float>(s.b2),
          static_cast<float>(s.a1), static_cast<float>(s.a2)};
}

// The file must be open for writing and stays open; closing it is left to the caller.
bool writeReport(FILE* file, const ProjectState& state) {
  const int channels = channelsInUse(state);
  std::fputs(kRule, file);
  std::fputs("          Signal Processing Per Channel\n", file);
  std::fputs(kRule, file);
  std::fputs("\n", file);
  for (int c = 0; c < channels; ++c) writeProcessing(file, state, c);

  std::fputs(kRule, file);
  std::fputs("         Biquad Coefficients 48000 Hz\n", file);
  std::fputs(kRule, file);
  std::fputs("\n", file);
  for (int c = 0; c < channels; ++c) writeCoefficients(file, state, c);
  // Single writes go unchecked because the stream's error flag stays set once a write fails, so
  // one test here covers them.
  return std::ferror(file) == 0;
}

bool saveReport(const char* path, const ProjectState& state) {
  base_safe_file out;
  // The null test comes first so that the open is not tried without a path.
  if (path == nullptr || base_safe_file_open(&out, path) != 0) return false;
  if (!writeReport(out.fp, state)) {
    // After a successful open, exactly one of abort or commit must run on each way out; a new
    // early return needs its own abort.
    base_safe_file_abort(&out);
    return false;
  }
  // Text may still be in the stream's buffer when writeReport succeeds, so the commit result
  // decides whether the save worked.
  return base_safe_file_commit(&out) == 0;
}
