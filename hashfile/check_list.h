// hashfile --check: the files named in lists of digests checked, with md5sum --check's output,
// messages, options and exit status (hashfile in md5sum's place in its messages).
#pragma once

#include <deque>

#include "framework/text/cstring.h"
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
// list that fails. The files of the next list are read while the last ones of a list are: its
// summary waits for them, so the output is in the order of the lists all the same.
class CheckRun {
 public:
  CheckRun(HashfileRun* run, const CheckOptions& options, const DigestAlgorithm& algorithm,
           unsigned workers)
      : m_run(run),
        m_options(options),
        m_algorithm(algorithm),
        m_pending(ListedFileDigest, algorithm, workers) {}

  // Checks every file named in the list at `path` (UTF-8), or in standard input for "-". Its
  // summary is written once its files' results are.
  void CheckList(const char* path);
  // Writes the results and the summaries still due: after the last list.
  void Finish();

 private:
  struct Counts {
    unsigned long long improper = 0;    // improperly formatted lines
    unsigned long long unreadable = 0;  // listed files that could not be read
    unsigned long long mismatched = 0;  // files read whose digest differs
    bool properly_formatted = false;    // a line named a file
    bool matched = false;               // a file's digest was the listed one
  };
  // A list whose summary is not written yet.
  struct PendingList {
    CString name;  // as messages name it
    Counts counts;
    unsigned long long files = 0;  // its files still in the queue
    bool read = false;             // every line of it read
    bool summarised = true;        // its summary is written (not after a failure to allocate)
    int error = 0;                 // the read error that ended it, or 0
  };

  // Reads the list from `reader`, named `list` in messages; the list's summary is written once
  // its files' results are.
  void CheckLines(class LineReader* reader, const char* list, bool from_standard_input,
                  bool from_disk);
  // Reads the list's lines, queueing each listed file and writing the results that are due.
  void ReadLines(class LineReader* reader, bool from_standard_input, bool from_disk);
  // Waits for the oldest pending file, records its result and writes the summaries now due.
  void RecordOldest();
  // Records every pending file's result and writes every summary due.
  void Drain();
  // Writes the summaries of the lists at the front whose files are all recorded.
  void SummariseDone();
  // Records the result of the file listed as `name` with the digest `listed`: `computed`, or
  // the error `error` when it could not be read. `counts` takes it.
  void Record(const char* name, const SumDigest& listed, const SumDigest& computed, int error,
              Counts* counts);
  // The end of a list: its summary (or its read error), and whether it passed.
  void Summarise(const PendingList& list);

  HashfileRun* m_run;
  CheckOptions m_options;
  const DigestAlgorithm& m_algorithm;
  CheckLineForms m_forms;  // for the whole run, as md5sum decides them
  DigestQueue m_pending;   // the listed files being read
  // In the order given, the oldest first; taken from the front as they are summarised (5,000
  // one-line lists are in flight at once).
  std::deque<PendingList> m_lists;
};
