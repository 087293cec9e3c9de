// Lists and listed files on POSIX: names are bytes, as the kernel takes them, whatever their
// length; errors are errno values.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hashfile/check_input.h"

namespace {

// `fd` moved above standard error when it landed on one of the three (closed when the program
// started): reading "-" must find standard input closed, not this file.
int AboveStandardStreams(int fd) {
  if (fd > STDERR_FILENO) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int error = errno;
  ::close(fd);
  errno = error;
  return moved;
}

}  // namespace

int OpenInput(const char* name, bool only_regular, InputFile* file) {
  if (only_regular) {
    // A FIFO would block its opener until a writer comes; a device may change when opened. Those
    // are opened in their turn, by the caller without `only_regular`.
    struct stat status;
    if (::stat(name, &status) != 0) {
      return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == ELOOP ||
                     errno == EACCES
                 ? errno
                 : kNotRegular;
    }
    if (!S_ISREG(status.st_mode)) return kNotRegular;
  }
  // Read only; never made the controlling terminal (O_NOCTTY); not inherited by a program that
  // is executed (O_CLOEXEC).
  int fd;
  do {
    // Non-blocking where it was found regular: replaced by a FIFO since, it cannot block here.
    fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | (only_regular ? O_NONBLOCK : 0));
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) fd = AboveStandardStreams(fd);
  if (fd < 0) {
    if (!only_regular) return errno;
    return IsOutOfDescriptors(errno) ? kNoDescriptor : kNotRegular;
  }
  if (only_regular) {
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
      ::close(fd);
      return kNotRegular;
    }
    // A file within the kernel's first read-ahead (128 KiB) is read whole at once anyway.
    if (status.st_size > 128 * 1024) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  *file = fd;
  return 0;
}

bool TakeOwnDescriptorTable() {
#ifdef CLOSE_RANGE_UNSHARE
  // The copies of the other descriptors would keep lists and pipes open behind the thread that
  // closes them. Where this fails, the thread shares the table.
  return ::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_UNSHARE) == 0;
#else
  return false;
#endif
}

InputFile StandardInput() { return STDIN_FILENO; }

int CloseStandardInput() { return ::close(STDIN_FILENO) == 0 ? 0 : errno; }

int ReadInput(InputFile file, void* buffer, std::size_t size, std::size_t* count) {
  ssize_t n;
  do {
    n = ::read(static_cast<int>(file), buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return errno;
  *count = static_cast<std::size_t>(n);
  return 0;
}

void CloseInput(InputFile file) { ::close(static_cast<int>(file)); }

bool IsDiskFile(InputFile file) {
  struct stat status;
  return ::fstat(static_cast<int>(file), &status) == 0 && S_ISREG(status.st_mode);
}

// The C library's own text: md5sum's, in the C locale that hashfile runs in.
const char* ErrorText(int code) { return std::strerror(code); }

bool IsMissingError(int code) { return code == ENOENT; }

bool IsOutOfDescriptors(int code) { return code == EMFILE || code == ENFILE; }

const char* ListNameForOutput(const char* name, CString*) { return name; }
