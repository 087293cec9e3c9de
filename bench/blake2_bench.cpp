// Throughput of the BLAKE2 engines against libcrypto's EVP BLAKE2 (portable C), for
// BLAKE2b-512 and BLAKE2s-256, over one 64 MiB message per iteration. After the runs it prints the
// ratio engine/OpenSSL per variant, from the best repetition of each side, and cycles per byte
// from the clock measured alongside.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/best_of_reporter.h"
#include "digest/blake2.h"

namespace {

constexpr std::size_t kMessageBytes = 64 << 20;

const struct {
  bool is_b;  // BLAKE2b, else BLAKE2s
  std::size_t digest_bytes;
  const char* evp_name;
} kVariants[] = {{true, 64, "BLAKE2B-512"}, {false, 32, "BLAKE2S-256"}};

const std::vector<unsigned char>& message() {
  static const std::vector<unsigned char> bytes = [] {
    std::vector<unsigned char> b(kMessageBytes);
    std::mt19937 rng(7693);
    for (auto& byte : b) byte = static_cast<unsigned char>(rng());
    return b;
  }();
  return bytes;
}

void engine(benchmark::State& state) {
  const auto& variant = kVariants[state.range(0)];
  const auto& data = message();
  unsigned char digest[64];
  for (auto _ : state) {
    if (variant.is_b) {
      Blake2bEngine e(variant.digest_bytes);
      e.Add(data.data(), data.size());
      e.Finish(digest);
    } else {
      Blake2sEngine e(variant.digest_bytes);
      e.Add(data.data(), data.size());
      e.Finish(digest);
    }
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}

void openssl(benchmark::State& state) {
  const auto& variant = kVariants[state.range(0)];
  const auto& data = message();
  EVP_MD* md = EVP_MD_fetch(nullptr, variant.evp_name, nullptr);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  for (auto _ : state) {
    EVP_DigestInit_ex(ctx, md, nullptr);
    EVP_DigestUpdate(ctx, data.data(), data.size());
    EVP_DigestFinal_ex(ctx, digest, &length);
    benchmark::DoNotOptimize(digest);
  }
  EVP_MD_CTX_free(ctx);
  EVP_MD_free(md);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}

#if defined(__x86_64__)
// A chain of dependent register adds, one cycle each: its rate is the core's clock, which
// turns bytes per second into cycles per byte where no cycle counter is exposed (as in a VM).
void dependent_adds(benchmark::State& state) {
  uint64_t x = 0;
  const uint64_t one = 1;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      asm volatile(
          "add %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\t"
          "add %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\tadd %1, %0"
          : "+r"(x)
          : "r"(one));
    }
  }
  benchmark::DoNotOptimize(x);
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(dependent_adds);
#endif

BENCHMARK(engine)->DenseRange(0, 1);
BENCHMARK(openssl)->DenseRange(0, 1);

}  // namespace

int main(int argc, char** argv) {
  // Defaults (a later flag on the command line wins): ten repetitions of each case in random
  // order, so that both sides of a ratio see the same share of whatever else the machine is
  // doing, and the best of each is little disturbed.
  BestOfReporter reporter;
  if (!RunBenchmarks(argc, argv,
                     {"--benchmark_repetitions=10", "--benchmark_min_time=0.1",
                      "--benchmark_enable_random_interleaving=true"},
                     &reporter)) {
    return 1;
  }

  const double hz = reporter.best("dependent_adds");
  std::printf("\nbest of repetitions over 64 MiB, engine / OpenSSL throughput");
  if (hz > 0) std::printf(" (clock %.2f GHz from dependent adds)", hz / 1e9);
  std::printf(":\n");
  for (std::size_t i = 0; i < std::size(kVariants); ++i) {
    const std::string arg = "/" + std::to_string(i);
    const double mine = reporter.best("engine" + arg);
    const double theirs = reporter.best("openssl" + arg);
    if (mine <= 0 || theirs <= 0) continue;
    std::printf("ratio %s: %.3f  (engine %.1f MB/s, OpenSSL %.1f MB/s", kVariants[i].evp_name,
                mine / theirs, mine / 1e6, theirs / 1e6);
    if (hz > 0) std::printf("; cycles/byte engine %.2f, OpenSSL %.2f", hz / mine, hz / theirs);
    std::printf(")\n");
  }
  return 0;
}
