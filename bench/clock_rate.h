// The core's clock as the benchmarks measure it: a chain of dependent register adds, one cycle
// each, whose rate turns bytes per second into cycles per byte where no cycle counter is exposed
// (as in a virtual machine).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#if defined(__x86_64__)
inline void DependentAdds(benchmark::State& state) {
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
#endif
