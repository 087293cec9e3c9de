// hashfile's command line, read as GNU tools read theirs (the options of md5sum, or with -a of
// the algorithm's coreutils program, and their errors): options anywhere until "--", short
// options bundled ("-cw"), long ones by any unambiguous start ("--stat"); every other argument
// is a path (with --check a list).
#pragma once

#include "hashfile/check_list.h"
#include "hashfile/run_output.h"
#include "hashfile/sum_digest.h"

// How a sum line is written: coreutils' --tag, -z and -b/-t.
struct SumForm {
  bool tag = false;     // "<TAG> (<name>) = <digest>"
  bool zero = false;    // lines end in NUL, names unescaped
  bool binary = false;  // " *" before the name, not two spaces
};

struct HashfileOptions {
  bool check = false;          // --check or -c: the paths are lists of digests to check
  CheckOptions check_options;  // --quiet, --status, --warn/-w, --strict, --ignore-missing
  // -a: the algorithm whose coreutils program hashfile is; without it, null: plain `hashfile
  // PATH` writes the field's form, and --check is md5sum's.
  const DigestAlgorithm* algorithm = nullptr;
  std::size_t digest_bytes = 0;  // the digest's length (b2sum's -l), with `algorithm`
  SumForm form;                  // with `algorithm`, when writing
  int path_count = 0;            // how many arguments are paths
  // Per argument, whether it is a path; from the C allocator, apart from the C++ one, so that a
  // run short of memory still reads its command line.
  unsigned char* is_path = nullptr;

  HashfileOptions() = default;
  HashfileOptions(const HashfileOptions&) = delete;
  HashfileOptions& operator=(const HashfileOptions&) = delete;
  ~HashfileOptions();

  // Whether argument `i` of the command line is a path.
  bool IsPath(int i) const { return is_path != nullptr && is_path[i] != 0; }
  // The algorithm of the run: -a's, or MD5.
  SumAlgorithm Algorithm() const;
};

// Reads the `argc` arguments of `argv` (argv[0], the program, aside; UTF-8 or the narrow form).
// Returns -1 when the run goes on with `*options`. For --help and --version, writes their text
// through `run` and returns 0; for a command line that cannot run, writes what is wrong as the
// program words it and returns its status for it, 1.
int ReadHashfileOptions(int argc, const char* const* argv, HashfileRun* run,
                        HashfileOptions* options);
