// The file read again with SHA-256 (ComputeFileDigests, natively over OpenSSL) against sha256sum
// on the same cached 1 GiB file, in one run: each by turns, several reads sizes for ours, and
// the ratio of the best rates at the end (1.0 is sha256sum's speed). Also the worst re-read: an
// unnamed 64-digit digest, every 256-bit algorithm at once in one read of the file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/best_of_reporter.h"
#include "filedigest/file_digests.h"

extern char** environ;

namespace {

constexpr long long kFileBytes = 1LL << 30;
std::string g_path;

std::vector<DigestChoice> Sha256() { return {{FindCksumAlgorithm("sha256"), 32}}; }

// Every algorithm that computes a 256-bit digest.
std::vector<DigestChoice> Every256Bit() {
  std::vector<DigestChoice> choices;
  for (const DigestAlgorithm& algorithm : DigestAlgorithms()) {
    if (algorithm.make != nullptr && HasLength(algorithm, 32)) choices.push_back({&algorithm, 32});
  }
  return choices;
}

// A 1 GiB file of varied bytes in the temporary folder, read once so that it is cached.
bool MakeFile() {
  const char* folder = std::getenv("TMPDIR");
  g_path = std::string(folder != nullptr ? folder : "/tmp") + "/file_digests_bench.bin";
  const int fd = open(g_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  std::vector<unsigned char> block(1 << 20);
  for (long long written = 0; written < kFileBytes; written += block.size()) {
    for (std::size_t i = 0; i < block.size(); ++i) {
      block[i] = static_cast<unsigned char>((written + i) * 131 + (written + i) / 977);
    }
    if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
      close(fd);
      return false;
    }
  }
  close(fd);
  ComputeFileDigests(g_path.c_str(), Sha256());
  return true;
}

void ours(benchmark::State& state) {
  const unsigned chunk = static_cast<unsigned>(state.range(0)) * 1024;
  for (auto _ : state) {
    auto digests = ComputeFileDigests(g_path.c_str(), Sha256(), chunk);
    benchmark::DoNotOptimize(digests);
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void every_256_bit(benchmark::State& state) {
  const std::vector<DigestChoice> choices = Every256Bit();
  for (auto _ : state) {
    auto digests = ComputeFileDigests(g_path.c_str(), choices);
    benchmark::DoNotOptimize(digests);
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
  state.SetLabel(std::to_string(choices.size()) + " algorithms");
}

// The whole sha256sum process, its output thrown away.
void sha256sum(benchmark::State& state) {
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("sha256sum"), const_cast<char*>(g_path.c_str()), nullptr};
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, "sha256sum", &actions, nullptr, argv, environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("sha256sum failed");
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

// Read sizes in KiB: 32 (sha256sum's own), 64, 128 (the one chosen), 256, 1024.
BENCHMARK(ours)
    ->Arg(32)
    ->Arg(64)
    ->Arg(128)
    ->Arg(256)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(every_256_bit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!MakeFile()) {
    std::perror(g_path.c_str());
    return 1;
  }
  BestOfReporter reporter;
  const bool ran =
      RunBenchmarks(argc, argv,
                    {"--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                     "--benchmark_min_time=0.01"},
                    &reporter);
  unlink(g_path.c_str());
  if (!ran) return 1;
  const double peer = reporter.best("sha256sum/real_time");
  for (int kib : {32, 64, 128, 256, 1024}) {
    const double rate = reporter.best("ours/" + std::to_string(kib) + "/real_time");
    std::printf("ratio %4d KiB reads: %.3f  (ours %.0f MB/s, sha256sum %.0f MB/s)\n", kib,
                peer > 0 ? rate / peer : 0, rate / 1e6, peer / 1e6);
  }
  const double every = reporter.best("every_256_bit/real_time");
  std::printf("every 256-bit algorithm in one read: %.2fx sha256sum's time (%.0f MB/s)\n",
              every > 0 ? peer / every : 0, every / 1e6);
  return 0;
}
