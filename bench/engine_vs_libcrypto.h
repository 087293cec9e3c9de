// What the benchmarks of one digest engine against libcrypto's EVP digest of the same algorithm
// share: one whole message (make, add, finish) per iteration over a 64 MiB buffer, and over
// 1 KiB where the padding and the setup weigh; short repetitions in random order, so that both
// sides of a ratio see the same share of the machine's other load; then the ratio
// engine/libcrypto per case and size, from the best repetition of each side.
#pragma once

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/best_of_reporter.h"
#include "digest/digest_engine.h"

namespace engine_bench {

struct Case {
  std::string name;  // of the benchmarks: "<name>/engine/<size>", "<name>/libcrypto/<size>"
  const char* evp;   // libcrypto's name for the algorithm
  std::function<std::unique_ptr<DigestEngine>()> make;
};

inline constexpr int64_t kSizes[] = {1024, 64 * 1024 * 1024};

inline const std::vector<unsigned char>& Buffer() {
  static const std::vector<unsigned char> buffer = [] {
    std::vector<unsigned char> b(kSizes[1]);
    std::mt19937 rng(1804);
    for (auto& byte : b) byte = static_cast<unsigned char>(rng());
    return b;
  }();
  return buffer;
}

inline void Engine(benchmark::State& state, const Case& c) {
  const auto& data = Buffer();
  const auto n = static_cast<std::size_t>(state.range(0));
  unsigned char digest[64];
  for (auto _ : state) {
    auto engine = c.make();
    engine->Add(data.data(), n);
    engine->Finish(digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

inline void Libcrypto(benchmark::State& state, const Case& c) {
  const auto& data = Buffer();
  const auto n = static_cast<std::size_t>(state.range(0));
  EVP_MD* md = EVP_MD_fetch(nullptr, c.evp, nullptr);
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (!md || !context) state.SkipWithError("libcrypto lacks the algorithm");
  unsigned char digest[EVP_MAX_MD_SIZE];
  for (auto _ : state) {
    unsigned int length = 0;
    EVP_DigestInit_ex(context, md, nullptr);
    EVP_DigestUpdate(context, data.data(), n);
    EVP_DigestFinal_ex(context, digest, &length);
    benchmark::DoNotOptimize(digest);
  }
  EVP_MD_CTX_free(context);
  EVP_MD_free(md);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Registers and runs both sides of every case (a Google Benchmark flag on the command line
// overrides the defaults), then prints the ratios. Returns main's exit status.
inline int Run(int argc, char** argv, const std::vector<Case>& all) {
  for (const Case& c : all) {
    for (int64_t n : kSizes) {
      benchmark::RegisterBenchmark((c.name + "/engine").c_str(), Engine, c)->Arg(n);
      benchmark::RegisterBenchmark((c.name + "/libcrypto").c_str(), Libcrypto, c)->Arg(n);
    }
  }
  BestOfReporter reporter;
  if (!RunBenchmarks(argc, argv,
                     {"--benchmark_repetitions=5", "--benchmark_min_time=0.2",
                      "--benchmark_enable_random_interleaving=true"},
                     &reporter)) {
    return 1;
  }
  std::printf("\nbest of repetitions, engine / libcrypto throughput:\n");
  for (const Case& c : all) {
    for (int64_t n : kSizes) {
      const std::string arg = "/" + std::to_string(n);
      const double mine = reporter.best(c.name + "/engine" + arg);
      const double theirs = reporter.best(c.name + "/libcrypto" + arg);
      if (mine <= 0 || theirs <= 0) continue;
      const std::string size = n >= 1024 * 1024 ? std::to_string(n / (1024 * 1024)) + " MiB"
                                                : std::to_string(n / 1024) + " KiB";
      std::printf("ratio %-20s %6s: %.3f  (engine %.1f MB/s, libcrypto %.1f MB/s)\n",
                  c.name.c_str(), size.c_str(), mine / theirs, mine / 1e6, theirs / 1e6);
    }
  }
  return 0;
}

}  // namespace engine_bench
