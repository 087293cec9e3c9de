// Lists and listed files on POSIX: names are bytes, as the kernel takes them, whatever their
// length; errors are errno values.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hashfile/check_input.h"

int OpenInput(const char* name, bool only_regular, InputFile* file) {
  if (only_regular) {
    // A FIFO would block its opener until a writer comes; a device may change when opened. Those
    // are opened in their turn, by the caller without `only_regular`.
    struct stat status;
    if (::stat(name, &status) != 0 || !S_ISREG(status.st_mode)) return kNotRegular;
  }
  int fd;
  do {
    // Non-blocking where it was found regular: replaced by a FIFO since, it cannot block here.
    fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | (only_regular ? O_NONBLOCK : 0));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return only_regular ? kNotRegular : errno;
  if (only_regular) {
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
      ::close(fd);
      return kNotRegular;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  *file = fd;
  return 0;
}

InputFile StandardInput() { return STDIN_FILENO; }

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

// The C library's own text: md5sum's, in the C locale that hashfile runs in.
const char* ErrorText(int code) { return std::strerror(code); }

bool IsMissingError(int code) { return code == ENOENT; }

CString ListNameForOutput(const char* name) { return CString(name); }
