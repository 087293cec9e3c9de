// How many worker threads read listed files: as many as the machine has processors.
#pragma once

// The processors that the system runs the program on (at least 1). The environment variable
// HASHFILE_BENCH_WORKERS, a number from 0 up, replaces it: the benchmark's knob for measuring
// the scaling (bench/README.md), not an option of the program.
unsigned WorkerCount();

// The machine's processors (WorkerCount without the knob); platform half in
// worker_count_posix.cpp and worker_count_win.cpp.
unsigned ProcessorCount();
