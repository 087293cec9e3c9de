// hashfile --check: each list read a line at a time, each named file's digest computed and
// compared, the results and the summary written as md5sum --check writes them.
#include "filedigest/check_list.h"

#include <cstring>
#include <new>

#include "digest/md5.h"
#include "filedigest/check_input.h"
#include "filedigest/digest_queue.h"
#include "filedigest/file_digest.h"
#include "filedigest/line_reader.h"
#include "filedigest/quoted_name.h"
#include "framework/exceptions.h"
#include "framework/file.h"

struct CheckRun::Counts {
  unsigned long long improper = 0;    // improperly formatted lines
  unsigned long long unreadable = 0;  // listed files that could not be read
  unsigned long long mismatched = 0;  // files read whose digest differs
  bool properly_formatted = false;    // a line named a file
  bool matched = false;               // a file's digest was the listed one
};

namespace {

// A list is opened as every file is: read only, others may read but not write it.
constexpr unsigned kOpenFlags =
    CFile::modeRead | CFile::shareDenyWrite | CFile::modeNoTruncate | CFile::typeBinary;

unsigned ReadFromFile(void* file, void* buffer, unsigned count) {
  return static_cast<CFile*>(file)->Read(buffer, count);
}

unsigned ReadFromStandardInput(void* /*source*/, void* buffer, unsigned count) {
  return ReadStandardInput(buffer, count);
}

// The digest of what standard input holds up to its end: the file that a list names "-".
Digest StandardInputDigest() {
  Md5State state;
  md5_begin(state);
  unsigned char chunk[1024];
  for (;;) {
    const unsigned count = ReadStandardInput(chunk, sizeof chunk);
    if (count == 0) break;
    md5_add(state, chunk, static_cast<int32_t>(count));
  }
  Digest digest;
  md5_end(state, digest.data());
  return digest;
}

// The digest of the file that a list names `name`, on the path that opens it.
Digest ListedFileDigest(const char* name) { return ComputeFileDigest(PathFromListName(name)); }

// The digest of standard input, for the name "-" in a list.
Digest StandardInputDigestOf(const char* /*name*/) { return StandardInputDigest(); }

// Whether `error`, raised for the listed `name`, says that there is no such file. An empty
// name is refused before any file is looked for, but there is no file of that name either.
bool IsMissing(CException* error, const char* name) {
  auto* file_error = dynamic_cast<CFileException*>(error);
  if (file_error == nullptr) return false;
  return IsNoSuchFile(*file_error) ||
         (name[0] == '\0' && file_error->m_cause == FileErrorCause::BadPath);
}

// "<name>: <result>". A name with a line end in it would make two lines: then the line starts
// with "\" and the name is written with md5sum's escapes.
CString ResultLine(const char* listed_name, const char* result) {
  const CString shown = ListNameForOutput(listed_name);
  const char* name = shown;
  CString line;
  if (std::strchr(name, '\n') == nullptr) {
    line = name;
  } else {
    line = "\\";
    for (const char* c = name; *c != '\0'; ++c) {
      if (*c == '\\') {
        line += "\\\\";
      } else if (*c == '\n') {
        line += "\\n";
      } else if (*c == '\r') {
        line += "\\r";
      } else {
        line += *c;
      }
    }
  }
  line += ": ";
  line += result;
  return line;
}

// A warning with md5sum's plural: "1 line is", "2 lines are".
void WriteCount(unsigned long long count, const char* one, const char* many) {
  CString text;
  text.Format("hashfile: WARNING: %llu %s", count, count == 1 ? one : many);
  WriteErrorLine(text);
}

void WriteListMessage(const char* list, const char* message) {
  CString text("hashfile: ");
  text += QuotedName(list);
  text += message;
  WriteErrorLine(text);
}

}  // namespace

void CheckRun::CheckList(const char* path) {
  const bool from_standard_input = std::strcmp(path, "-") == 0;
  try {
    try {
      if (from_standard_input) {
        LineReader reader(ReadFromStandardInput, nullptr);
        CheckLines(&reader, "standard input", true);
      } else {
        CFile file;
        CFileException error(FileErrorCause::None, 0, nullptr);
        if (!file.Open(path, kOpenFlags, &error)) {
          AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
        }
        LineReader reader(ReadFromFile, &file);
        CheckLines(&reader, path, false);
      }
    } catch (const std::bad_alloc&) {
      AfxThrowMemoryException();
    }
  } catch (CException* error) {
    // A list that cannot be opened or read to its end fails, without a summary.
    m_run->Report(error);
  }
}

void CheckRun::CheckLines(LineReader* reader, const char* list, bool from_standard_input) {
  Counts counts;
  // Files are read two at a time (a small file costs more in the system calls of its reads
  // than in its digest), and their results written in list order.
  DigestQueue pending(ListedFileDigest, 2);
  try {
    ReadLines(reader, list, from_standard_input, &pending, &counts);
  } catch (CException* error) {
    // What was listed before the failure is written before its report, as each file is read.
    try {
      while (!pending.IsEmpty()) RecordOldest(&pending, &counts);
    } catch (CException*) {
      error->Delete();  // failing first in list order, this one is reported in its place
      throw;
    }
    throw;
  }
  while (!pending.IsEmpty()) RecordOldest(&pending, &counts);
  Summarise(list, counts);
}

void CheckRun::ReadLines(LineReader* reader, const char* list, bool from_standard_input,
                         DigestQueue* pending, Counts* counts) {
  unsigned long long number = 0;
  char* line;
  std::size_t length;
  bool cut;
  while (reader->Next(&line, &length, &cut)) {
    ++number;
    // The byte order mark that Windows editors and PowerShell write before the first line.
    if (number == 1 && length >= 3 && std::memcmp(line, "\xEF\xBB\xBF", 3) == 0) {
      line += 3;
      length -= 3;
    }
    ::CheckEntry entry;
    CheckLineKind kind;
    if (cut) {
      // Only its start was kept: it names no file that could be opened, and no other file.
      kind = line[0] == '#' ? CheckLineKind::kSkipped : CheckLineKind::kImproper;
    } else {
      kind = ParseCheckLine(line, length, &m_forms, &entry);
    }
    // Standard input cannot be both the list and a file in it.
    if (kind == CheckLineKind::kEntry && from_standard_input && std::strcmp(entry.name, "-") == 0) {
      kind = CheckLineKind::kImproper;
    }
    if (kind == CheckLineKind::kSkipped) continue;
    if (kind == CheckLineKind::kImproper) {
      ++counts->improper;
      if (m_options.reporting == CheckReporting::kWarn) {
        // After the results of the lines before it.
        while (!pending->IsEmpty()) RecordOldest(pending, counts);
        CString text;
        text.Format(": %llu: improperly formatted MD5 checksum line", number);
        WriteListMessage(list, text);
      }
      continue;
    }
    counts->properly_formatted = true;
    if (std::strcmp(entry.name, "-") == 0) {
      // Standard input is read here, once the files listed before it are done.
      while (!pending->IsEmpty()) RecordOldest(pending, counts);
      Digest digest{};
      CException* error = ComputeCatching(StandardInputDigestOf, entry.name, &digest);
      Record(entry.name, entry.digest, digest, error, counts);
      continue;
    }
    if (pending->IsFull()) RecordOldest(pending, counts);
    pending->Add(entry.name, entry.digest);
  }
}

void CheckRun::RecordOldest(DigestQueue* pending, Counts* counts) {
  DigestQueue::Item& item = pending->TakeOldest();
  Record(item.name, item.listed, item.computed, item.error, counts);
}

void CheckRun::Record(const char* name, const Digest& listed, const Digest& computed,
                      CException* error, Counts* counts) {
  const bool read = error == nullptr;
  if (!read) {
    if (m_options.ignore_missing && IsMissing(error, name)) {
      error->Delete();
      return;
    }
    m_run->Report(error);
  }

  const bool status_only = m_options.reporting == CheckReporting::kStatus;
  if (!read) {
    ++counts->unreadable;
    if (!status_only) m_run->Output(ResultLine(name, "FAILED open or read"));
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
    m_run->Output(ResultLine(name, "FAILED"));
  } else if (m_options.reporting != CheckReporting::kQuiet) {
    m_run->Output(ResultLine(name, "OK"));
  }
}

void CheckRun::Summarise(const char* list, const Counts& counts) {
  if (!counts.properly_formatted) {
    WriteListMessage(list, ": no properly formatted checksum lines found");
    m_run->Fail();
    return;
  }
  if (m_options.reporting != CheckReporting::kStatus) {
    if (counts.improper != 0) {
      WriteCount(counts.improper, "line is improperly formatted", "lines are improperly formatted");
    }
    if (counts.unreadable != 0) {
      WriteCount(counts.unreadable, "listed file could not be read",
                 "listed files could not be read");
    }
    if (counts.mismatched != 0) {
      WriteCount(counts.mismatched, "computed checksum did NOT match",
                 "computed checksums did NOT match");
    }
    if (m_options.ignore_missing && !counts.matched) {
      WriteListMessage(list, ": no file was verified");
    }
  }
  const bool passed = counts.matched && counts.mismatched == 0 && counts.unreadable == 0 &&
                      (!m_options.strict || counts.improper == 0);
  if (!passed) m_run->Fail();
}
