// hashfile PATH...: the file digest from the command line, for scripts and benchmarks, through
// the dialog's own routine (ComputeFileDigest); hashfile -a ALGORITHM writes sum files as
// coreutils' programs do, and --check checks them. The run is here and in hashfile.cpp; the
// entry point and the writing of lines, which differ by platform, in hashfile_posix.cpp and
// hashfile_win.cpp.
#pragma once

#include "hashfile/run_output.h"

// Writes the digest of the file at `path` (narrow, in the ANSI code page) as the field shows
// it, or the text that the dialog's error box would show, through `run`.
void HashForField(HashfileRun* run, const char* path);

// Hashes the path at index `index` of the command line for `run` as the field does; `context`
// is the caller's.
using HashPathFunction = void (*)(HashfileRun* run, int index, void* context);

// The whole run over the command line `argv` (UTF-8 on Windows, the bytes on POSIX): its
// options, then the lists of --check (standard input without any), the sum lines of -a's
// files (standard input without any), or each path through `hash`. Writes everything and
// returns the exit status.
int RunHashfile(int argc, const char* const* argv, HashPathFunction hash, void* context);
