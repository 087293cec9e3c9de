// hashfile's entry point and its lines on POSIX: the arguments and the output are bytes.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "filedigest/check_list.h"
#include "filedigest/hashfile.h"
#include "filedigest/hashfile_options.h"
#include "filedigest/write_line_posix.h"

namespace {

// Standard output's lines, gathered and written a buffer at a time: a list of small files
// would otherwise cost a system call a line.
char g_output[8192];
std::size_t g_outputLength = 0;
int g_outputError = 0;  // the errno of a write of the buffer that failed, until it is told

// Writes the gathered lines and empties the buffer; a failure is kept to be told.
void WriteOutputBuffer() {
  iovec whole = {g_output, g_outputLength};
  g_outputLength = 0;
  if (whole.iov_len != 0 && !WriteParts(STDOUT_FILENO, &whole, 1) && g_outputError == 0) {
    g_outputError = errno;
  }
}

}  // namespace

bool FlushOutputLines() {
  WriteOutputBuffer();
  if (g_outputError == 0) return true;
  errno = g_outputError;
  g_outputError = 0;
  return false;
}

bool WriteOutputLine(const char* text) {
  const std::size_t length = std::strlen(text);
  if (g_outputLength + length + 1 > sizeof g_output && !FlushOutputLines()) return false;
  if (length + 1 > sizeof g_output) return WriteLine(STDOUT_FILENO, text);
  std::memcpy(g_output + g_outputLength, text, length);
  g_output[g_outputLength + length] = '\n';
  g_outputLength += length + 1;
  return true;
}

bool WriteErrorLine(const char* text) {
  // The output before it goes first, as the two come on one terminal or in one file. A failure
  // there is told by the next output line or flush.
  WriteOutputBuffer();
  return WriteLine(STDERR_FILENO, text);
}

int main(int argc, char** argv) {
  const HashfileOptions options = ReadHashfileOptions(argc, argv);
  if (const int status = HashfileUsageError(options, argc)) return status;
  HashfileRun run;
  if (options.check) {
    CheckRun check(&run, options.check_options);
    for (int i = options.first_path; i < argc; ++i) check.CheckList(argv[i]);
  } else {
    for (int i = options.first_path; i < argc; ++i) run.Hash(argv[i]);
  }
  return run.Finish();
}
