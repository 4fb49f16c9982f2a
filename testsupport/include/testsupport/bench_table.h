#pragma once
// The benchmarks' shared main: outputs of project and peer compared before
// anything is timed, then the benchmarks, then one table of ratios computed
// from medians of real time (whatever the repetitions or reporting options).
//
// A benchmark source registers its rows and checks at static initialisation:
//   const bool registered = voq_bench::addRow({...}) && voq_bench::addCheck("...", check);
// With the environment variable VOQ_BENCH_TABLE naming a file, the rows are
// also appended to it, tab-separated (scripts/bench collects them).

#include <cstddef>
#include <string>

namespace voq_bench {

struct Target {
  enum Kind { none, at_most, at_least } kind;
  double bound;
};

// One row: the median real time of a project benchmark against that of a
// peer benchmark (ratio project / peer), or, without a peer, how many times
// faster than real time it runs (audio_seconds per iteration / median time).
// Names are those Google Benchmark prints, without repetition or aggregate
// suffixes: "BM_KvFft/1024", "BM_KvConvolver/process".
struct Row {
  std::string figure;
  std::string project;
  std::string peer;  // empty: against real time
  double audio_seconds;
  Target target;
};

// How far the project's output lies from the peer's: the largest difference
// and the limit it must stay under.
struct Agreement {
  double largest_difference;
  double limit;
};

// Largest difference of two outputs of n samples; the limit is single-precision
// rounding of the peer's peak: 2^-16 of it, eight bits above float's 2^-24 for
// the rounding that long transforms and sums gather.
Agreement compareOutputs(const float* project, const float* peer, size_t n);

// Both agreements in one: the larger relative difference.
Agreement worse(const Agreement& a, const Agreement& b);

bool addRow(const Row& row);
bool addCheck(const std::string& what, Agreement (*check)());

}  // namespace voq_bench
