// hashfile PATH...: the file digest from the command line, for scripts and benchmarks, through
// the dialog's own routine (ComputeFileDigest). The work is here and in hashfile.cpp; the entry
// point and the writing of lines, which differ by platform, in hashfile_posix.cpp and
// hashfile_win.cpp.
#pragma once

#include "framework/exceptions.h"

// One run over the command line's paths. Each path's digest text goes to standard output, or
// the text that the dialog's error box would show to standard error, and the run goes on.
class HashfileRun {
 public:
  // Hashes the file at `path` (narrow, in the ANSI code page).
  void Hash(const char* path);
  // Reports `error` as the failure of one path, and deletes it.
  void Report(CException* error);
  // Writes `text` as a line of standard output; a failed write fails the run at its end.
  void Output(const char* text);
  // Makes the exit status 1 for a failure that has been reported otherwise.
  void Fail() { m_status = 1; }
  // Flushes and closes standard output. The exit status: 0 when every path was hashed and
  // every digest written, 1 otherwise.
  int Finish();

 private:
  int m_status = 0;
  int m_writeError = 0;  // the first failed write's errno
};

// Hashes the path at index `index` of the command line for `run`; `context` is the caller's.
using HashPathFunction = void (*)(HashfileRun* run, int index, void* context);

// The whole run over the command line `argv` (UTF-8 on Windows, the bytes on POSIX): its options,
// then the lists of --check (standard input without any), or each path through `hash`. Writes
// everything and returns the exit status.
int RunHashfile(int argc, const char* const* argv, HashPathFunction hash, void* context);

// Writes `text` and a line end to standard output or standard error. A console gets the text as
// characters (UTF-16), whatever its own code page; a file or a pipe gets the narrow bytes.
// False, with errno set, when the write failed.
// Each line is written at once, as md5sum writes its lines.
bool WriteOutputLine(const char* text);
bool WriteErrorLine(const char* text);
// Writes what the C library may still hold of the output (on Windows). False, with errno set,
// when that write failed.
bool FlushOutputLines();
