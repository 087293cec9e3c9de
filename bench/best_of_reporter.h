// A Google Benchmark reporter for the benchmarks that set one peer against another: it shows
// every run as the console does and keeps the best rate (bytes/s or items/s) of each benchmark,
// so that the ratio of the two can be printed after the runs.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

class BestOfReporter : public benchmark::ConsoleReporter {
 public:
  BestOfReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      for (const char* rate : {"bytes_per_second", "items_per_second"}) {
        const auto it = run.counters.find(rate);
        if (it == run.counters.end()) continue;
        double& best = m_best[run.run_name.str()];
        if (it->second.value > best) best = it->second.value;
      }
    }
  }

  // The best rate that the benchmark `name` (with its argument, "engine/1024") reached; 0 when
  // it did not run.
  double best(const std::string& name) const {
    const auto it = m_best.find(name);
    return it == m_best.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, double> m_best;
};

// Runs the benchmarks that the command line selects, with `defaults` first (a later flag on the
// command line wins), through `reporter`. False, after saying so, for an unknown argument.
inline bool RunBenchmarks(int argc, char** argv, std::initializer_list<const char*> defaults,
                          BestOfReporter* reporter) {
  std::vector<char*> args = {argv[0]};
  for (const char* flag : defaults) args.push_back(const_cast<char*>(flag));
  args.insert(args.end(), argv + 1, argv + argc);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return false;
  benchmark::RunSpecifiedBenchmarks(reporter);
  benchmark::Shutdown();
  return true;
}

// The benchmarks with the defaults of every engine's comparison: ten short repetitions of each
// case in random order, so that both sides of a ratio see the same share of whatever else the
// machine is doing, and the best of each is little disturbed.
inline bool RunShortRepetitions(int argc, char** argv, BestOfReporter* reporter) {
  return RunBenchmarks(argc, argv,
                       {"--benchmark_repetitions=10", "--benchmark_min_time=0.1",
                        "--benchmark_enable_random_interleaving=true"},
                       reporter);
}
