// A line written whole over writev, resumed after short writes, signals and full pipes.
#include "hashfile/write_line_posix.h"

#include <poll.h>

#include <cerrno>
#include <cstring>

namespace {

WritevCall g_writev = ::writev;

// Waits until descriptor `fd` takes bytes again: one that the reader has left non-blocking
// refuses a write (EAGAIN) while its pipe is full, and takes it once the reader has caught up.
bool WaitForRoom(int fd) {
  pollfd target = {fd, POLLOUT, 0};
  while (::poll(&target, 1, -1) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

WritevCall SetWritevCall(WritevCall call) {
  WritevCall previous = g_writev;
  g_writev = call != nullptr ? call : ::writev;
  return previous;
}

bool WriteParts(int fd, iovec* part, int count) {
  while (count > 0) {
    const ssize_t written = g_writev(fd, part, count);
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

bool WriteLine(int fd, const char* text, char end) { return WriteLine(fd, &text, 1, end); }

bool WriteLine(int fd, const char* const* texts, std::size_t count, char end) {
  if (count > kMostLineTexts) {
    errno = EINVAL;
    return false;
  }
  char line_end[] = {end, '\0'};
  iovec parts[kMostLineTexts + 1];
  int used = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t length = std::strlen(texts[i]);
    if (length != 0) parts[used++] = {const_cast<char*>(texts[i]), length};
  }
  parts[used++] = {line_end, 1};
  return WriteParts(fd, parts, used);
}
