// The workers of a run: the processors, or the benchmark's count.
#include "hashfile/worker_count.h"

#include <cstdlib>

namespace {

// More than this many workers only wait on one another for the list's lines.
constexpr unsigned long kMostWorkers = 256;

}  // namespace

unsigned WorkerCount() {
  const char* knob = std::getenv("HASHFILE_BENCH_WORKERS");
  if (knob != nullptr && *knob >= '0' && *knob <= '9') {
    char* end = nullptr;
    const unsigned long count = std::strtoul(knob, &end, 10);
    if (*end == '\0') return static_cast<unsigned>(count < kMostWorkers ? count : kMostWorkers);
  }
  const unsigned processors = ProcessorCount();
  return processors < kMostWorkers ? processors : static_cast<unsigned>(kMostWorkers);
}
