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

// Writes `text` and a line end to `fd` whole, however many writes that takes: a short write,
// a signal or a full non-blocking pipe loses nothing and is no error.
bool WriteLine(int fd, const char* text) {
  char line_end[] = "\n";
  iovec parts[2] = {{const_cast<char*>(text), std::strlen(text)}, {line_end, 1}};
  iovec* part = parts;
  int count = 2;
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

}  // namespace

bool WriteOutputLine(const char* text) { return WriteLine(STDOUT_FILENO, text); }

bool WriteErrorLine(const char* text) { return WriteLine(STDERR_FILENO, text); }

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
