// What a run of hashfile writes: its lines on standard output, its reports on standard error,
// and its exit status, as coreutils' programs close their streams. The platform's writing of a
// line is in hashfile_posix.cpp and hashfile_win.cpp.
#pragma once

#include <initializer_list>

#include "framework/text/exceptions.h"

// The texts of one line, written one after another: a long name goes out where it lies, never
// copied into the line.
using LineParts = std::initializer_list<const char*>;

// One run's output and status. Every line of the run goes through it.
class HashfileRun {
 public:
  // Writes `text` (or `parts`) and the line end `end` ("\n", or NUL for -z) as a line of
  // standard output, held until Flush or an error line; a failed write fails the run at its
  // end.
  void Output(const char* text, char end = '\n') { Output(LineParts{text}, end); }
  void Output(LineParts parts, char end = '\n');
  // Writes the output lines held: before the run waits for a file or a list, so that every
  // result known shows while it waits, as md5sum's lines show one by one.
  void Flush();
  // Writes `text` (or `parts`) as a line of standard error, after the output lines held; a
  // failed write makes the status 1, silently.
  void Error(const char* text) { Error(LineParts{text}); }
  void Error(LineParts parts);
  // Reports `error` as the failure of one path, and deletes it.
  void Report(CException* error);
  // Makes the exit status 1 for a failure that has been reported otherwise.
  void Fail() { m_status = 1; }
  // Standard input was read (a list or a file "-"): Finish closes it, and reports its failure.
  void UsedStandardInput() { m_usedStandardInput = true; }
  // Flushes and closes standard output. The exit status: 0 when every path was hashed and
  // every line written, 1 otherwise.
  int Finish();

 private:
  int m_status = 0;
  int m_writeError = 0;  // the first failed write's errno
  bool m_wroteOutput = false;
  bool m_usedStandardInput = false;
};

// Writes `parts` and a line end (`end`: "\n" or NUL) to standard output or standard error. A
// console gets the text as characters (UTF-16), whatever its own code page; a file or a pipe
// gets the narrow bytes. False, with errno set, when the write failed. An error line is written
// at once; output lines to a file or a pipe may be held until FlushOutputLines.
bool WriteOutputLine(LineParts parts, char end = '\n');
bool WriteErrorLine(LineParts parts);
// Writes the output lines held. False, with errno set, when that write failed.
bool FlushOutputLines();
