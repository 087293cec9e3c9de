// hashfile's work: the digest of each path, the reports of failures, the exit status.
#include "hashfile/hashfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "filedigest/file_digest.h"
#include "framework/load_string.h"
#include "framework/text_buffers.h"
#include "framework/text_ids.h"
#include "hashfile/check_list.h"
#include "hashfile/hashfile_options.h"

void HashfileRun::Hash(const char* path) {
  try {
    try {
      Output(FormatDigestText(ComputeFileDigest(path)));
    } catch (const std::bad_alloc&) {
      // Out of memory is the one CMemoryException, however it was found.
      AfxThrowMemoryException();
    }
  } catch (CException* error) {
    Report(error);
  }
}

void HashfileRun::Report(CException* error) {
  // The message box's text: the error's own, or the fallback for an error without one.
  char text[kTextBytes];
  if (!error->GetErrorMessage(text, sizeof text)) {
    LoadFrameworkString(IDS_INTERNAL_ERROR, text, sizeof text);
  }
  WriteErrorLine(text);
  error->Delete();
  m_status = 1;
}

void HashfileRun::Output(const char* text) {
  if (!WriteOutputLine(text) && m_writeError == 0) m_writeError = errno;
}

int HashfileRun::Finish() {
  // A digest lost on the way out (a full device, a closed descriptor) is a failure too: the
  // buffered output is only known to be written once it is flushed and closed.
  if (!FlushOutputLines() && m_writeError == 0) m_writeError = errno;
  if (std::fclose(stdout) != 0 && m_writeError == 0) m_writeError = errno;
  if (m_writeError != 0) {
    // md5sum's words: its reason only where the descriptor itself was bad (closed); a device
    // or pipe that failed a write is "write error" alone.
    char text[256];
    std::snprintf(text, sizeof text, "hashfile: write error%s%s", m_writeError == EBADF ? ": " : "",
                  m_writeError == EBADF ? std::strerror(m_writeError) : "");
    WriteErrorLine(text);
    m_status = 1;
  }
  return m_status;
}

int RunHashfile(int argc, const char* const* argv, HashPathFunction hash, void* context) {
  HashfileOptions options;
  const int status = ReadHashfileOptions(argc, argv, &options);
  HashfileRun run;
  if (status >= 0) {
    // Help, the version or a usage error: written, and flushed as every output is.
    const int finish = run.Finish();
    return status != 0 ? status : finish;
  }
  if (options.check) {
    CheckRun check(&run, options.check_options);
    if (options.path_count == 0) check.CheckList("-");
    for (int i = 1; i < argc; ++i) {
      if (options.IsPath(i, argv)) check.CheckList(argv[i]);
    }
  } else {
    for (int i = 1; i < argc; ++i) {
      if (options.IsPath(i, argv)) hash(&run, i, context);
    }
  }
  return run.Finish();
}
