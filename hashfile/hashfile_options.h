// hashfile's command line, read as GNU tools read theirs (md5sum's options and their errors):
// options anywhere until "--", short options bundled ("-cw"), long ones by any unambiguous
// start ("--stat"); every other argument is a path (with --check a list).
#pragma once

#include <vector>

#include "hashfile/check_list.h"

struct HashfileOptions {
  bool check = false;          // --check or -c: the paths are lists of digests to check
  CheckOptions check_options;  // --quiet, --status, --warn/-w, --strict, --ignore-missing
  std::vector<int> paths;      // the indices in argv of the paths, in their order
};

// Reads the `argc` arguments of `argv` (argv[0], the program, aside; UTF-8 or the narrow form).
// Returns -1 when the run goes on with `*options`. For --help and --version, writes their text
// and returns 0; for a command line that cannot run, writes what is wrong as md5sum words it
// and returns md5sum's status for it, 1.
int ReadHashfileOptions(int argc, const char* const* argv, HashfileOptions* options);
