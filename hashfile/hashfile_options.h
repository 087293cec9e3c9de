// hashfile's command line: the options come first, before the first path and before "--";
// every other argument, "-x" included, is a path (or with --check a list) as it always was.
#pragma once

#include <cwchar>

#include "filedigest/check_list.h"

struct HashfileOptions {
  bool check = false;          // --check or -c: the paths are lists of digests to check
  CheckOptions check_options;  // --quiet, --status, --warn/-w, --strict, --ignore-missing
  // The name of an option that only --check takes, given without it (md5sum's precedence when
  // there are several), or null.
  const char* check_only = nullptr;
  int first_path = 1;  // the index in argv of the first path
};

// Reads the options at the start of the `argc` arguments of `argv` (argv[0], the program,
// aside). The arguments in the program's narrow form (POSIX) or in UTF-16 (Windows).
HashfileOptions ReadHashfileOptions(int argc, const char* const* argv);
HashfileOptions ReadHashfileOptions(int argc, const wchar_t* const* argv);

// For a command line that cannot run (an option of --check without it, no path or list at all),
// writes what is wrong and the usage text on standard error and returns 2; 0 otherwise.
int HashfileUsageError(const HashfileOptions& options, int argc);
