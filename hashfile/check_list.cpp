// hashfile --check: each list read a line at a time, each named file's digest computed and
// compared, the results and the summary written as md5sum --check writes them.
#include "hashfile/check_list.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "framework/text/exceptions.h"
#include "hashfile/check_input.h"
#include "hashfile/line_reader.h"
#include "hashfile/listed_digest.h"
#include "hashfile/quoted_name.h"

namespace {

// Longer names than any that a file system holds (Windows' 32,767 units are at most 98,301
// bytes of UTF-8) are not queued.
constexpr std::size_t kLongestQueuedName = 128 * 1024;

// Writes "<name>: <result>". A name with a line end in it would make two lines: then the line
// starts with "\" and the name is written with md5sum's escapes. A name without one is written
// where it lies.
void WriteResult(HashfileRun* run, const char* listed_name, const char* result) {
  CString storage;
  const char* name = ListNameForOutput(listed_name, &storage);
  if (std::strchr(name, '\n') == nullptr) {
    run->Output({name, ": ", result});
    return;
  }
  std::size_t length = 1;
  for (const char* c = name; *c != '\0'; ++c) {
    length += *c == '\\' || *c == '\n' || *c == '\r' ? 2 : 1;
  }
  CString line;
  char* out = line.GetBuffer(static_cast<int>(length));
  *out++ = '\\';
  for (const char* c = name; *c != '\0'; ++c) {
    const char* escape = *c == '\\' ? "\\\\" : *c == '\n' ? "\\n" : *c == '\r' ? "\\r" : nullptr;
    if (escape != nullptr) {
      *out++ = escape[0];
      *out++ = escape[1];
    } else {
      *out++ = *c;
    }
  }
  line.ReleaseBuffer(static_cast<int>(length));
  run->Output({line, ": ", result});
}

// A warning with md5sum's plural: "1 line is", "2 lines are".
void WriteCount(HashfileRun* run, unsigned long long count, const char* one, const char* many) {
  CString text;
  text.Format("hashfile: WARNING: %llu %s", count, count == 1 ? one : many);
  run->Error(text);
}

void WriteListMessage(HashfileRun* run, const char* list, const char* message) {
  CString text("hashfile: ");
  text += QuotedName(list);
  text += message;
  run->Error(text);
}

}  // namespace

void CheckRun::CheckList(const char* path) {
  const bool from_standard_input = std::strcmp(path, "-") == 0;
  const char* list = from_standard_input ? "standard input" : path;
  try {
    try {
      InputFile file = StandardInput();
      if (from_standard_input) m_run->UsedStandardInput();
      if (!from_standard_input) {
        m_run->Flush();  // a FIFO's open waits for its writer
        const int error = OpenInput(path, false, &file);
        if (error != 0) {
          // After the lists before it, as md5sum writes it.
          Drain();
          // A folder opens on POSIX and fails its first read, which md5sum reports so.
          CString text(": ");
          text += error == EISDIR ? "read error" : ErrorText(error);
          WriteListMessage(m_run, list, text);
          m_run->Fail();
          return;
        }
      }
      struct Closer {
        InputFile file;
        bool close;
        ~Closer() {
          if (close) CloseInput(file);
        }
      } closer{file, !from_standard_input};
      LineReader reader(file);
      CheckLines(&reader, list, from_standard_input, IsDiskFile(file));
    } catch (const std::bad_alloc&) {
      AfxThrowMemoryException();
    }
  } catch (CException* error) {
    // Memory running out: the list fails without a summary.
    m_run->Report(error);
  }
}

void CheckRun::Finish() {
  try {
    try {
      Drain();
    } catch (const std::bad_alloc&) {
      AfxThrowMemoryException();
    }
  } catch (CException* error) {
    m_run->Report(error);
  }
}

void CheckRun::CheckLines(LineReader* reader, const char* list, bool from_standard_input,
                          bool from_disk) {
  m_lists.push_back(PendingList{});
  m_lists.back().name = list;
  try {
    ReadLines(reader, from_standard_input, from_disk);
  } catch (CException*) {
    // What was listed before the failure is written before its report, as each file is read.
    m_lists.back().read = true;
    m_lists.back().summarised = false;
    Drain();
    throw;
  }
  m_lists.back().read = true;
  m_lists.back().error = reader->Error();
  SummariseDone();
}

void CheckRun::ReadLines(LineReader* reader, bool from_standard_input, bool from_disk) {
  unsigned long long number = 0;
  char* line;
  std::size_t length;
  for (;;) {
    // The results known so far are written before a list that may wait is read on: a list
    // typed at a terminal or fed slowly through a pipe gets each line's result as the line
    // comes. A list on disk waits for nobody, and the workers go on through its lines.
    if (!from_disk && !reader->HasLine()) {
      Drain();
      m_run->Flush();
    }
    if (!reader->Next(&line, &length)) break;
    ++number;
    // The byte order mark that Windows editors and PowerShell write before the first line.
    if (number == 1 && length >= 3 && std::memcmp(line, "\xEF\xBB\xBF", 3) == 0) {
      line += 3;
      length -= 3;
    }
    ::CheckEntry entry;
    CheckLineKind kind = ParseCheckLine(line, length, m_algorithm, &m_forms, &entry);
    // Standard input cannot be both the list and a file in it.
    if (kind == CheckLineKind::kEntry && from_standard_input && std::strcmp(entry.name, "-") == 0) {
      kind = CheckLineKind::kImproper;
    }
    if (kind == CheckLineKind::kSkipped) continue;
    if (kind == CheckLineKind::kImproper) {
      ++m_lists.back().counts.improper;
      if (m_options.reporting == CheckReporting::kWarn) {
        // After the results of the lines before it.
        Drain();
        CString text;
        text.Format(": %llu: improperly formatted %s checksum line", number, m_algorithm.tag);
        WriteListMessage(m_run, m_lists.back().name, text);
      }
      continue;
    }
    m_lists.back().counts.properly_formatted = true;
    if (length > kLongestQueuedName && std::strlen(entry.name) > kLongestQueuedName) {
      // Read where it lies in the line, once the files before it are done: the queue would
      // hold a copy of it, and a line's cost would be twice its length.
      Drain();
      m_run->Flush();
      SumDigest computed;
      const int error =
          ListedFileDigest(entry.name, false, m_algorithm, entry.digest.size, &computed, nullptr);
      Record(entry.name, entry.digest, computed, error, &m_lists.back().counts);
      continue;
    }
    if (m_pending.IsFull()) RecordOldest();
    if (std::strcmp(entry.name, "-") == 0) m_run->UsedStandardInput();
    m_pending.Add(entry.name, entry.digest, entry.digest.size);
    ++m_lists.back().files;
  }
}

void CheckRun::RecordOldest() {
  DigestQueue::Item& item = m_pending.TakeOldest([this] { m_run->Flush(); });
  // The oldest file is the first of the oldest list that has any in the queue.
  auto list = m_lists.begin();
  while (list->files == 0) ++list;
  --list->files;
  Record(item.name, item.listed, item.computed, item.error, &list->counts);
  SummariseDone();
}

void CheckRun::Drain() {
  while (!m_pending.IsEmpty()) RecordOldest();
  SummariseDone();
}

void CheckRun::SummariseDone() {
  std::size_t done = 0;
  while (done < m_lists.size() && m_lists[done].read && m_lists[done].files == 0) {
    if (m_lists[done].summarised) Summarise(m_lists[done]);
    ++done;
  }
  if (done != 0)
    m_lists.erase(m_lists.begin(), m_lists.begin() + static_cast<std::ptrdiff_t>(done));
}

void CheckRun::Record(const char* name, const SumDigest& listed, const SumDigest& computed,
                      int error, Counts* counts) {
  const bool read = error == 0;
  if (!read) {
    if (m_options.ignore_missing && IsMissingError(error)) return;
    CString storage;
    m_run->Error(
        {"hashfile: ", QuotedName(ListNameForOutput(name, &storage)), ": ", ErrorText(error)});
  }

  const bool status_only = m_options.reporting == CheckReporting::kStatus;
  if (!read) {
    ++counts->unreadable;
    if (!status_only) WriteResult(m_run, name, "FAILED open or read");
    return;
  }
  const bool match = computed == listed;
  if (match) {
    counts->matched = true;
  } else {
    ++counts->mismatched;
  }
  if (status_only) return;
  if (!match) {
    WriteResult(m_run, name, "FAILED");
  } else if (m_options.reporting != CheckReporting::kQuiet) {
    WriteResult(m_run, name, "OK");
  }
}

void CheckRun::Summarise(const PendingList& pending) {
  const char* list = pending.name;
  const Counts& counts = pending.counts;
  if (pending.error != 0) {
    // A list that cannot be read to its end fails without a summary, as md5sum words it.
    WriteListMessage(m_run, list, ": read error");
    m_run->Fail();
    return;
  }
  if (!counts.properly_formatted) {
    WriteListMessage(m_run, list, ": no properly formatted checksum lines found");
    m_run->Fail();
    return;
  }
  if (m_options.reporting != CheckReporting::kStatus) {
    if (counts.improper != 0) {
      WriteCount(m_run, counts.improper, "line is improperly formatted",
                 "lines are improperly formatted");
    }
    if (counts.unreadable != 0) {
      WriteCount(m_run, counts.unreadable, "listed file could not be read",
                 "listed files could not be read");
    }
    if (counts.mismatched != 0) {
      WriteCount(m_run, counts.mismatched, "computed checksum did NOT match",
                 "computed checksums did NOT match");
    }
    if (m_options.ignore_missing && !counts.matched) {
      WriteListMessage(m_run, list, ": no file was verified");
    }
  }
  const bool passed = counts.matched && counts.mismatched == 0 && counts.unreadable == 0 &&
                      (!m_options.strict || counts.improper == 0);
  if (!passed) m_run->Fail();
}
