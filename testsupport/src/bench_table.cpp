/*
 * Checks that the project's outputs agree with its peer's, then times the benchmarks and prints
 * one table line per registered row. addRow and addCheck fill two lists, which must be complete
 * before main reads them. A failed check ends the program before anything is timed. Otherwise a
 * MedianReporter gathers times while the benchmarks run, and printTable looks up the medians by
 * name, so the names in a row must match the keys the reporter builds.
 */
#include "testsupport/bench_table.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace voq_bench {
namespace {

// A static inside a function is built at its first use, so rows can be added while the globals of
// other files are still being initialised, whatever their order. checks() relies on the same.
std::vector<Row>& rows() {
  static std::vector<Row> registered;
  return registered;
}

std::vector<std::pair<std::string, Agreement (*)()>>& checks() {
  static std::vector<std::pair<std::string, Agreement (*)()>> registered;
  return registered;
}

double relative(const Agreement& a) { return a.limit > 0.0 ? a.largest_difference / a.limit : HUGE_VAL; }

// Prints as usual and keeps, per benchmark, the real time of every timed run
// (seconds per iteration) and the median aggregate when only aggregates are
// reported.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // The key is the function name, with "/" and the arguments when there are any, such as f/64.
      // Other parts of the full name, such as a repetition count, stay out of it.
      const std::string name =
          run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
      // The adjusted time is in the run's own unit; dividing by the units per second gives
      // seconds, so 250 us becomes 0.00025.
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      if (run.run_type == Run::RT_Iteration)
        times_[name].push_back(seconds);
      else if (run.aggregate_name == "median")
        reported_medians_[name] = seconds;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Median real time per iteration in seconds, or a negative value when the
  // benchmark did not run.
  double median(const std::string& name) const {
    const auto found = times_.find(name);
    if (found != times_.end() && !found->second.empty()) {
      std::vector<double> t = found->second;
      std::sort(t.begin(), t.end());
      // An even count averages the middle two: 1, 2, 3 and 10 ms give 2.5 ms.
      const size_t m = t.size() / 2;
      return t.size() % 2 ? t[m] : 0.5 * (t[m - 1] + t[m]);
    }
    const auto reported = reported_medians_.find(name);
    return reported != reported_medians_.end() ? reported->second : -1.0;
  }

 private:
  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, double> reported_medians_;
};

std::string formatTime(double seconds) {
  if (seconds < 0.0) return "-";
  char text[32];
  if (seconds < 1e-6)
    std::snprintf(text, sizeof text, "%.1f ns", seconds * 1e9);
  else if (seconds < 1e-3)
    std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
  else
    std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
  return text;
}

struct Line {
  std::string figure, project, peer, ratio, target, met;
};

// A row without a peer is measured against the length of its audio. A benchmark that did not run
// has a median of -1, which leaves "-" for its time and ratio and nothing under met.
Line lineOf(const Row& row, const MedianReporter& reporter) {
  const double project = reporter.median(row.project);
  const bool realTime = row.peer.empty();
  const double peer = realTime ? row.audio_seconds : reporter.median(row.peer);
  // A plain time has neither a peer nor a real-time length.
  const std::string peerText = !realTime    ? formatTime(peer)
                               : peer > 0.0 ? "real time " + formatTime(peer)
                                            : "-";
  Line line{row.figure, formatTime(project), peerText, "-", "-", ""};
  char text[32];
  if (project > 0.0 && peer > 0.0) {
    // The division turns round between the two kinds: 10 s of audio handled in 0.5 s gives 20.0,
    // while 2 ms against a peer's 4 ms gives 0.50.
    const double ratio = realTime ? peer / project : project / peer;
    std::snprintf(text, sizeof text, realTime ? "%.1f" : "%.2f", ratio);
    line.ratio = text;
    // The unrounded ratio is judged, so 1.004 against an upper bound of 1 prints as 1.00 and still
    // says NO.
    if (row.target.kind != Target::none)
      line.met = (row.target.kind == Target::at_most ? ratio <= row.target.bound : ratio >= row.target.bound)
                     ? "yes"
                     : "NO";
  }
  if (row.target.kind != Target::none) {
    std::snprintf(text, sizeof text, "%s %g",
                  row.target.kind == Target::at_most ? "<=" : ">=", row.target.bound);
    line.target = text;
  }
  return line;
}

void printTable(const MedianReporter& reporter) {
  std::vector<Line> lines;
  for (const Row& row : rows()) lines.push_back(lineOf(row, reporter));
  if (lines.empty()) return;
  const Line header{"figure", "project", "peer", "ratio", "target", "met"};
  // Five widths serve six columns: met comes last and needs no padding.
  size_t width[5] = {};
  auto widen = [&](const Line& l) {
    const std::string* field[5] = {&l.figure, &l.project, &l.peer, &l.ratio, &l.target};
    for (int i = 0; i < 5; ++i) width[i] = std::max(width[i], field[i]->size());
  };
  widen(header);
  for (const Line& l : lines) widen(l);
  auto print = [&](const Line& l) {
    std::printf("%-*s  %*s  %*s  %*s  %-*s  %s\n", static_cast<int>(width[0]), l.figure.c_str(),
                static_cast<int>(width[1]), l.project.c_str(), static_cast<int>(width[2]), l.peer.c_str(),
                static_cast<int>(width[3]), l.ratio.c_str(), static_cast<int>(width[4]), l.target.c_str(),
                l.met.c_str());
  };
  std::printf("\nMedians of real time (ratio: project / peer, or times faster than real time):\n");
  print(header);
  for (const Line& l : lines) print(l);

  // The lines are appended, tab-separated and without the header, so several runs can collect in
  // one file.
  const char* file = std::getenv("VOQ_BENCH_TABLE");
  if (!file || !*file) return;
  FILE* out = std::fopen(file, "a");
  if (!out) {
    std::fprintf(stderr, "cannot append to %s\n", file);
    return;
  }
  for (const Line& l : lines)
    std::fprintf(out, "%s\t%s\t%s\t%s\t%s\t%s\n", l.figure.c_str(), l.project.c_str(), l.peer.c_str(),
                 l.ratio.c_str(), l.target.c_str(), l.met.c_str());
  std::fclose(out);
}

// Runs every check; false when one of them fails.
bool outputsAgree() {
  bool agree = true;
  for (const auto& [what, check] : checks()) {
    // The check runs before agree is consulted, so one failure does not keep the later checks from
    // running and printing.
    const Agreement a = check();
    const bool ok = a.largest_difference <= a.limit;
    std::printf("check %s: largest difference %.3g (limit %.3g) %s\n", what.c_str(), a.largest_difference,
                a.limit, ok ? "ok" : "FAILED");
    agree = agree && ok;
  }
  std::fflush(stdout);
  return agree;
}

}  // namespace

// The limit scales with the peer's peak: a peak of 1.0 allows about 1.5e-5, and a silent peer
// allows no difference at all.
Agreement compareOutputs(const float* project, const float* peer, size_t n) {
  double largest = 0.0, peak = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double d = std::fabs(static_cast<double>(project[i]) - peer[i]);
    // std::max alone would drop a NaN, since comparing with it is false. Turned into infinity, it
    // stays the largest to the end.
    largest = std::isnan(d) ? HUGE_VAL : std::max(largest, d);
    peak = std::max(peak, std::fabs(static_cast<double>(peer[i])));
  }
  return {largest, peak * std::ldexp(1.0, -16)};
}

// Each difference is weighed against its own limit: 1 of 1 is worse than 2 of 4. A tie keeps a.
Agreement worse(const Agreement& a, const Agreement& b) { return relative(a) >= relative(b) ? a : b; }

// The constant result lets a call initialise a global variable, and so register the row before
// main starts.
bool addRow(const Row& row) {
  rows().push_back(row);
  return true;
}

bool addCheck(const std::string& what, Agreement (*check)()) {
  checks().emplace_back(what, check);
  return true;
}

}  // namespace voq_bench

// Unknown arguments and failed checks give exit code 1; a missed target shows only in the table.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!voq_bench::outputsAgree()) {
    std::fprintf(stderr, "project and peer disagree: nothing timed\n");
    return 1;
  }
  voq_bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  voq_bench::printTable(reporter);
  benchmark::Shutdown();
  return 0;
}
