// For the engines whose reference exists only as a tool (b3sum, xxhsum): the whole tool process
// on a cached file against the engine reading the same file, wall-clock, so that both sides pay
// for the reads; and the engine alone over a buffer in memory. The clock rate from a chain of
// dependent adds turns rates into cycles per byte.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/best_of_reporter.h"
#include "bench/clock_rate.h"

namespace tool_peer {

// Random bytes of a fixed seed.
inline const std::vector<unsigned char>& Buffer(std::size_t n) {
  static std::vector<unsigned char> b;
  if (b.size() != n) {
    std::mt19937_64 rng(n);
    b.resize(n);
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
      const uint64_t v = rng();
      for (int k = 0; k < 8; ++k) b[i + k] = static_cast<unsigned char>(v >> (8 * k));
    }
  }
  return b;
}

// A file of random bytes in TMPDIR (or /tmp), read once so that the page cache holds it, and
// removed when the program ends.
class CachedFile {
 public:
  explicit CachedFile(std::size_t size) : m_size(size) {
    const char* dir = std::getenv("TMPDIR");
    m_path = std::string(dir && *dir ? dir : "/tmp") + "/tool_peer_" + std::to_string(getpid());
    std::FILE* f = std::fopen(m_path.c_str(), "wb");
    const auto& block = Buffer(1 << 20);
    for (std::size_t done = 0; f && done < size; done += block.size())
      std::fwrite(block.data(), 1, block.size(), f);
    if (f) std::fclose(f);
    ReadAll([](const unsigned char*, std::size_t) {});
  }
  ~CachedFile() { std::remove(m_path.c_str()); }

  const std::string& path() const { return m_path; }
  std::size_t size() const { return m_size; }

  // Calls `take(bytes, count)` for each read of the file, 256 KiB at a time.
  template <typename Take>
  bool ReadAll(Take take) const {
    const int fd = ::open(m_path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    static std::vector<unsigned char> chunk(256 * 1024);
    for (ssize_t n; (n = ::read(fd, chunk.data(), chunk.size())) > 0;)
      take(chunk.data(), static_cast<std::size_t>(n));
    ::close(fd);
    return true;
  }

 private:
  std::string m_path;
  std::size_t m_size;
};

// The whole process `command` on the file, its output discarded.
inline void ToolOnFile(benchmark::State& state, const std::string& command,
                       const CachedFile& file) {
  const std::string line = command + " '" + file.path() + "' > /dev/null";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(line.c_str()) != 0) state.SkipWithError(("failed: " + line).c_str());
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}

// The engine `Engine` over the file, as the program reads one.
template <typename Engine>
void EngineOnFile(benchmark::State& state, const CachedFile& file, std::size_t digest_bytes) {
  std::vector<unsigned char> digest(digest_bytes);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    Engine engine;
    if (!file.ReadAll([&](const unsigned char* p, std::size_t n) { engine.Add(p, n); }))
      state.SkipWithError("cannot read the file");
    engine.Finish(digest.data());
    benchmark::DoNotOptimize(digest.data());
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}

// The engine over `state.range(0)` bytes in memory, one whole message per iteration.
template <typename Engine>
void EngineInMemory(benchmark::State& state, std::size_t digest_bytes) {
  const auto& data = Buffer(static_cast<std::size_t>(state.range(0)));
  std::vector<unsigned char> digest(digest_bytes);
  for (auto _ : state) {
    Engine engine;
    engine.Add(data.data(), data.size());
    engine.Finish(digest.data());
    benchmark::DoNotOptimize(digest.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

constexpr int64_t kSizes[] = {64, 1024, 16 * 1024, 64 * 1024 * 1024};
constexpr std::size_t kFileSize = std::size_t{1} << 30;

// Registers the cases for `Engine` against the tool `command`, runs them (ten repetitions in
// random order unless the command line says otherwise) and prints the rates and the ratio.
template <typename Engine>
int Main(int argc, char** argv, const char* name, const std::string& command,
         std::size_t digest_bytes) {
  static const CachedFile file(kFileSize);
#if defined(__x86_64__)
  benchmark::RegisterBenchmark("dependent_adds", DependentAdds);
#endif
  auto* memory = benchmark::RegisterBenchmark(
      "engine", [=](benchmark::State& s) { EngineInMemory<Engine>(s, digest_bytes); });
  for (int64_t n : kSizes) memory->Arg(n);
  benchmark::RegisterBenchmark(
      "engine_file", [=](benchmark::State& s) { EngineOnFile<Engine>(s, file, digest_bytes); })
      ->UseManualTime()
      ->Iterations(1);
  benchmark::RegisterBenchmark("tool_file",
                               [=](benchmark::State& s) { ToolOnFile(s, command, file); })
      ->UseManualTime()
      ->Iterations(1);

  BestOfReporter reporter;
  if (!RunShortRepetitions(argc, argv, &reporter)) {
    return 1;
  }
  const double hz = reporter.best("dependent_adds");
  std::printf("\nbest of repetitions, %s", name);
  if (hz > 0) std::printf(" (clock %.2f GHz from dependent adds)", hz / 1e9);
  std::printf(":\n");
  for (int64_t n : kSizes) {
    const double rate = reporter.best("engine/" + std::to_string(n));
    if (rate <= 0) continue;
    std::printf("engine %9lld B in memory: %8.1f MB/s", static_cast<long long>(n), rate / 1e6);
    if (hz > 0) std::printf(", %.2f cycles/byte", hz / rate);
    std::printf("\n");
  }
  const double mine = reporter.best("engine_file/iterations:1/manual_time");
  const double theirs = reporter.best("tool_file/iterations:1/manual_time");
  if (mine > 0 && theirs > 0)
    std::printf("ratio on a cached 1 GiB file: %.3f  (engine %.1f MB/s, %s %.1f MB/s)\n",
                mine / theirs, mine / 1e6, command.c_str(), theirs / 1e6);
  return 0;
}

}  // namespace tool_peer
