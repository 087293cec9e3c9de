// hashfile -a ALGORITHM FILE...: each file's line of the algorithm's sum file, written as its
// coreutils program writes it, the files read on worker threads and written in their order.
#pragma once

#include "hashfile/digest_queue.h"
#include "hashfile/hashfile_options.h"
#include "hashfile/run_output.h"

class SumWriter {
 public:
  // Writes through `run` the lines of `algorithm` in `form`, reading on `workers` threads.
  SumWriter(HashfileRun* run, const SumAlgorithm& algorithm, const SumForm& form, unsigned workers);
  // Writes the line of the file `name` ("-": standard input) in its turn, after those before.
  void Write(const char* name);
  // Writes every line still due.
  void Finish();

 private:
  // Waits for the oldest file and writes its line, or reports why it could not be read.
  void WriteOldest();

  HashfileRun* m_run;
  SumAlgorithm m_algorithm;
  SumForm m_form;
  DigestQueue m_pending;
};
