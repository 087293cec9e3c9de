// The lines of a sum file, each file's in the order given, its failure reported in md5sum's
// words ("hashfile: missing: No such file or directory").
#include "hashfile/write_sums.h"

#include <cstring>
#include <new>

#include "hashfile/check_input.h"
#include "hashfile/listed_digest.h"
#include "hashfile/quoted_name.h"
#include "hashfile/sum_line.h"

SumWriter::SumWriter(HashfileRun* run, const SumAlgorithm& algorithm, const SumForm& form,
                     unsigned workers)
    : m_run(run),
      m_algorithm(algorithm),
      m_form(form),
      m_pending(ListedFileDigest, *algorithm.row, workers) {}

void SumWriter::Write(const char* name) {
  if (std::strcmp(name, "-") == 0) m_run->UsedStandardInput();
  if (m_pending.IsFull()) WriteOldest();
  m_pending.Add(name, SumDigest{}, m_algorithm.bytes);
}

void SumWriter::Finish() {
  while (!m_pending.IsEmpty()) WriteOldest();
}

void SumWriter::WriteOldest() {
  DigestQueue::Item& item = m_pending.TakeOldest([this] { m_run->Flush(); });
  CString storage;
  const char* shown = ListNameForOutput(item.name, &storage);
  if (item.error != 0) {
    m_run->Error({"hashfile: ", QuotedName(shown), ": ", ErrorText(item.error)});
    m_run->Fail();
    return;
  }
  m_run->Output(SumLine(shown, item.computed, *m_algorithm.row, m_form), m_form.zero ? '\0' : '\n');
}
