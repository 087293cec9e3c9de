// A run's output and status, closed as coreutils closes standard output and standard error.
#include "hashfile/run_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/text/load_string.h"
#include "framework/text/text_buffers.h"
#include "framework/text/text_ids.h"
#include "hashfile/check_input.h"

void HashfileRun::Output(LineParts parts, char end) {
  m_wroteOutput = true;
  if (!WriteOutputLine(parts, end) && m_writeError == 0) m_writeError = errno;
}

void HashfileRun::Flush() {
  if (!FlushOutputLines() && m_writeError == 0) m_writeError = errno;
}

void HashfileRun::Error(LineParts parts) {
  // In its place among the output lines, when both go to one file.
  Flush();
  // As coreutils: a standard error that cannot be written fails the run, with nothing to say.
  if (!WriteErrorLine(parts)) m_status = 1;
}

void HashfileRun::Report(CException* error) {
  // The message box's text: the error's own, or the fallback for an error without one.
  char text[kTextBytes];
  if (!error->GetErrorMessage(text, sizeof text)) {
    LoadFrameworkString(IDS_INTERNAL_ERROR, text, sizeof text);
  }
  Error(text);
  error->Delete();
  m_status = 1;
}

int HashfileRun::Finish() {
  // As coreutils: a standard input that was read and cannot be closed (it was closed when the
  // program started) fails the run.
  if (m_usedStandardInput) {
    const int error = CloseStandardInput();
    if (error != 0) {
      Error((std::string("hashfile: standard input: ") + ErrorText(error)).c_str());
      m_status = 1;
    }
  }
  // A line lost on the way out (a full device, a closed descriptor) is a failure too: the
  // buffered output is only known to be written once it is flushed and closed. A closed
  // standard output that nothing was written to is no failure.
  Flush();
  if (std::fclose(stdout) != 0 && m_writeError == 0 && (errno != EBADF || m_wroteOutput)) {
    m_writeError = errno;
  }
  if (m_writeError != 0) {
    // md5sum's words: its reason only where the descriptor itself was bad (closed); a device
    // or pipe that failed a write is "write error" alone.
    char text[256];
    std::snprintf(text, sizeof text, "hashfile: write error%s%s", m_writeError == EBADF ? ": " : "",
                  m_writeError == EBADF ? std::strerror(m_writeError) : "");
    Error(text);
    m_status = 1;
  }
  return m_status;
}
