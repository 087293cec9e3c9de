// Throughput of this MD5 engine against OpenSSL's on the same buffers: one whole message
// (begin, add, end) per iteration, for 64 B, 1 KiB, 16 KiB and 1 MiB. After the runs it
// prints the ratio engine/OpenSSL per size, from the best repetition of each side, and cycles
// per byte from the clock measured alongside.
#define OPENSSL_SUPPRESS_DEPRECATED  // MD5_Init & co.: the plain assembly MD5, without EVP's
                                     // per-call dispatch, is the stricter yardstick
#include <benchmark/benchmark.h>
#include <openssl/md5.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/best_of_reporter.h"
#include "bench/clock_rate.h"
#include "digest/md5.h"

namespace {

constexpr int64_t kSizes[] = {64, 1024, 16 * 1024, 1024 * 1024};

const std::vector<unsigned char>& buffer(size_t n) {
  static std::map<size_t, std::vector<unsigned char>> buffers;
  auto& b = buffers[n];
  if (b.empty()) {
    std::mt19937 rng(1321);
    b.resize(n);
    for (auto& byte : b) byte = static_cast<unsigned char>(rng());
  }
  return b;
}

void engine(benchmark::State& state) {
  const auto& data = buffer(static_cast<size_t>(state.range(0)));
  unsigned char digest[16];
  for (auto _ : state) {
    Md5State s;
    md5_begin(s);
    md5_add(s, data.data(), static_cast<int32_t>(data.size()));
    md5_end(s, digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void openssl(benchmark::State& state) {
  const auto& data = buffer(static_cast<size_t>(state.range(0)));
  unsigned char digest[16];
  for (auto _ : state) {
    MD5_CTX c;
    MD5_Init(&c);
    MD5_Update(&c, data.data(), data.size());
    MD5_Final(digest, &c);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

#if defined(__x86_64__)
BENCHMARK(DependentAdds)->Name("dependent_adds");
#endif

void sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : kSizes) b->Arg(n);
}

BENCHMARK(engine)->Apply(sizes);
BENCHMARK(openssl)->Apply(sizes);

std::string size_name(int64_t n) {
  if (n >= 1024 * 1024) return std::to_string(n / (1024 * 1024)) + "MiB";
  if (n >= 1024) return std::to_string(n / 1024) + "KiB";
  return std::to_string(n) + "B";
}

}  // namespace

int main(int argc, char** argv) {
  // A flag on the command line wins over the defaults.
  BestOfReporter reporter;
  if (!RunShortRepetitions(argc, argv, &reporter)) {
    return 1;
  }

  const double hz = reporter.best("dependent_adds");
  std::printf("\nbest of repetitions, engine / OpenSSL throughput");
  if (hz > 0) std::printf(" (clock %.2f GHz from dependent adds)", hz / 1e9);
  std::printf(":\n");
  for (int64_t n : kSizes) {
    const std::string arg = "/" + std::to_string(n);
    const double mine = reporter.best("engine" + arg);
    const double theirs = reporter.best("openssl" + arg);
    if (mine <= 0 || theirs <= 0) continue;
    std::printf("ratio %s: %.3f  (engine %.1f MB/s, OpenSSL %.1f MB/s", size_name(n).c_str(),
                mine / theirs, mine / 1e6, theirs / 1e6);
    if (hz > 0) std::printf("; cycles/byte engine %.2f, OpenSSL %.2f", hz / mine, hz / theirs);
    std::printf(")\n");
  }
  return 0;
}
