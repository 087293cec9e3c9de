// hashfile's entry point and its lines on POSIX: the arguments and the output are bytes.
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "filedigest/check_list.h"
#include "filedigest/hashfile.h"
#include "filedigest/hashfile_options.h"

namespace {

// Waits until descriptor `fd` takes bytes again: one that the reader has left non-blocking
// refuses a write (EAGAIN) while its pipe is full, and takes it once the reader has caught up.
bool WaitForRoom(int fd) {
  pollfd target = {fd, POLLOUT, 0};
  while (::poll(&target, 1, -1) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Writes the `count` parts at `part` to `fd` whole, however many writes that takes: a short
// write, a signal or a full non-blocking pipe loses nothing and is no error.
bool WriteParts(int fd, iovec* part, int count) {
  while (count > 0) {
    const ssize_t written = ::writev(fd, part, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitForRoom(fd)) continue;
      return false;
    }
    if (written == 0) {
      errno = EIO;  // a target that takes nothing would be waited for forever
      return false;
    }
    auto left = static_cast<std::size_t>(written);
    while (count > 0 && left >= part->iov_len) {
      left -= part->iov_len;
      ++part;
      --count;
    }
    if (count > 0) {
      part->iov_base = static_cast<char*>(part->iov_base) + left;
      part->iov_len -= left;
    }
  }
  return true;
}

// Writes `text` and a line end to `fd` whole.
bool WriteLine(int fd, const char* text) {
  char line_end[] = "\n";
  iovec parts[2] = {{const_cast<char*>(text), std::strlen(text)}, {line_end, 1}};
  return WriteParts(fd, parts, 2);
}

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
