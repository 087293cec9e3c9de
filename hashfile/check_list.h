// hashfile --check: the files named in lists of digests checked, with md5sum --check's output,
// messages, options and exit status (hashfile in md5sum's place in its messages).
#pragma once

#include "hashfile/check_line.h"
#include "hashfile/digest_queue.h"
#include "hashfile/listed_digest.h"
#include "hashfile/run_output.h"
#include "hashfile/sum_digest.h"

// What is written of a check, as md5sum's --quiet, --status and --warn choose it (the last
// given wins).
enum class CheckReporting {
  kAll,     // every file's result and the summary
  kQuiet,   // the files that fail and the summary
  kStatus,  // nothing but the reports of files that cannot be read: the exit status says
  kWarn,    // everything, and each improperly formatted line by its number
};

struct CheckOptions {
  CheckReporting reporting = CheckReporting::kAll;
  bool strict = false;          // an improperly formatted line fails the list
  bool ignore_missing = false;  // a file that does not exist is passed over
};

// One run of hashfile --check over its lists of `algorithm`'s sums, on `workers` threads
// started once for the run. Its output goes through `run`, whose status becomes 1 for every
// list that fails.
class CheckRun {
 public:
  CheckRun(HashfileRun* run, const CheckOptions& options, const DigestAlgorithm& algorithm,
           unsigned workers)
      : m_run(run),
        m_options(options),
        m_algorithm(algorithm),
        m_pending(ListedFileDigest, algorithm, workers) {}

  // Checks every file named in the list at `path` (UTF-8), or in standard input for "-", and
  // writes the summary of the list.
  void CheckList(const char* path);

 private:
  struct Counts;
  // Reads the list from `reader`, named `list` in messages, and writes every result.
  void CheckLines(class LineReader* reader, const char* list, bool from_standard_input);
  // Reads the list's lines, queueing each listed file and writing the results that are due.
  void ReadLines(class LineReader* reader, const char* list, bool from_standard_input,
                 Counts* counts);
  // Waits for the oldest pending file and records its result.
  void RecordOldest(Counts* counts);
  // Records the result of the file listed as `name` with the digest `listed`: `computed`, or
  // the error `error` when it could not be read. `counts` takes it.
  void Record(const char* name, const SumDigest& listed, const SumDigest& computed, int error,
              Counts* counts);
  // The end of a list's lines: its summary, and whether it passed.
  void Summarise(const char* list, const Counts& counts);

  HashfileRun* m_run;
  CheckOptions m_options;
  const DigestAlgorithm& m_algorithm;
  CheckLineForms m_forms;  // for the whole run, as md5sum decides them
  DigestQueue m_pending;   // the listed files being read
};
