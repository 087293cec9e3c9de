// hashfile's command line, read as GNU tools read theirs (md5sum's options and their errors):
// options anywhere until "--", short options bundled ("-cw"), long ones by any unambiguous
// start ("--stat"); every other argument is a path (with --check a list).
#pragma once

#include "hashfile/check_list.h"

struct HashfileOptions {
  bool check = false;          // --check or -c: the paths are lists of digests to check
  CheckOptions check_options;  // --quiet, --status, --warn/-w, --strict, --ignore-missing
  int paths_from = 0;          // the index in argv from which every argument is a path
  int path_count = 0;          // how many arguments are paths

  // Whether argument `i` of `argv` (read by ReadHashfileOptions) is a path: nothing is kept
  // per argument, so that a run without memory still reads its command line.
  bool IsPath(int i, const char* const* argv) const {
    return i >= paths_from || argv[i][0] != '-' || argv[i][1] == '\0';
  }
};

// Reads the `argc` arguments of `argv` (argv[0], the program, aside; UTF-8 or the narrow form).
// Returns -1 when the run goes on with `*options`. For --help and --version, writes their text
// and returns 0; for a command line that cannot run, writes what is wrong as md5sum words it
// and returns md5sum's status for it, 1.
int ReadHashfileOptions(int argc, const char* const* argv, HashfileOptions* options);
