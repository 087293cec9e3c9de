// The digests in a large copied text: FindDigestsInText over 10 million UTF-16 units (a 10 MB
// text), as md5sum lists it (about 143,000 digests), as prose without a digest and as one line
// of spaced pairs, against the plainest pass over the same units (counting the line ends).
// After the runs it prints the time of one pass and the ratio to that peer, from the best
// repetition of each side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/best_of_reporter.h"
#include "filedigest/digest_text.h"

namespace {

constexpr std::size_t kUnits = 10 * 1000 * 1000;

// The text of a kind, built once: repeated lines up to kUnits.
const std::u16string& text(int kind) {
  static std::map<int, std::u16string> texts;
  std::u16string& t = texts[kind];
  if (!t.empty()) return t;
  t.reserve(kUnits + 200);
  const char16_t hex[] = u"0123456789abcdef";
  for (unsigned n = 0; t.size() < kUnits; ++n) {
    std::u16string digits;
    for (unsigned i = 0, x = n * 2654435761u; i < 32; ++i, x = x * 1103515245u + 12345u)
      digits += hex[(x >> 16) & 15];
    if (kind == 0) {
      t +=
          digits + u"  pool/main/l/linux/linux-image-" + std::u16string(1, hex[n & 15]) + u".deb\n";
    } else if (kind == 1) {
      t += u"The checksums of every image are published beside it; compare them before use.\r\n";
    } else {
      for (std::size_t i = 0; i < 32; i += 2) t += digits.substr(i, 2) + u" ";
    }
  }
  t.resize(kUnits);
  return t;
}

const char* kKinds[] = {"md5sum_list", "prose", "one_line_of_pairs"};

void find_digests(benchmark::State& state) {
  const std::u16string& t = text(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    DigestsInText found = FindDigestsInText(t.data(), t.size());
    benchmark::DoNotOptimize(found.digests.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(t.size()));
}

void count_line_ends(benchmark::State& state) {
  const std::u16string& t = text(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto lines = std::count(t.begin(), t.end(), u'\n');
    benchmark::DoNotOptimize(lines);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(t.size()));
}

BENCHMARK(find_digests)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(count_line_ends)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Defaults (a later flag on the command line wins): five repetitions of each case in random
  // order, so that both sides of a ratio see the same share of whatever else the machine does.
  BestOfReporter reporter;
  if (!RunBenchmarks(argc, argv,
                     {"--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true"},
                     &reporter)) {
    return 1;
  }

  std::printf("\nbest of repetitions, one pass over %zu units (%.0f MB as UTF-16):\n", kUnits,
              kUnits * 2 / 1e6);
  for (int kind = 0; kind < 3; ++kind) {
    const std::string arg = "/" + std::to_string(kind);
    const double mine = reporter.best("find_digests" + arg);
    const double peer = reporter.best("count_line_ends" + arg);
    if (mine <= 0 || peer <= 0) continue;
    std::printf(
        "%-18s FindDigestsInText %.1f ms, %.2fx the time of counting its line ends "
        "(%.1f ms)\n",
        kKinds[kind], kUnits / mine * 1e3, peer / mine, kUnits / peer * 1e3);
  }
  return 0;
}
