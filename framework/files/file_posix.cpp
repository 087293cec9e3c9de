// CFile on POSIX: open/read/close over a file descriptor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/files/file_os.h"

namespace file_os {

long Read(CFile::Handle handle, void* buffer, unsigned count, unsigned* delivered) {
  ssize_t n;
  do {
    n = ::read(handle, buffer, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return errno;
  *delivered = static_cast<unsigned>(n);
  return 0;
}

long Close(CFile::Handle handle) { return ::close(handle) == 0 ? 0 : errno; }

// The absolute form as text: the current folder, "/" and the path as given, nothing resolved.
// The path itself is what is opened, so the kernel resolves it as every other tool does
// (".." after a symbolic link, a "/" after a file); the name only says where it began.
bool MakeFullPath(const char* path, FullPath* full) {
  std::size_t length = 0;
  if (path[0] != '/') {
    // A current folder too long for the buffer makes an absolute form over the limit anyway.
    if (::getcwd(full->name, sizeof full->name) == nullptr) return false;
    length = std::strlen(full->name);
    if (length == 0 || full->name[length - 1] != '/') full->name[length++] = '/';
  }
  const std::size_t path_length = std::strlen(path);
  if (length + path_length >= sizeof full->name) return false;
  std::memcpy(full->name + length, path, path_length + 1);
  return Utf16Length(full->name, length + path_length) < kMaxPath;
}

long OpenExisting(const char* path, const FullPath& /*full*/,
                  long (*open)(const CFile::OsChar* name, CFile::Handle* handle),
                  CFile::Handle* handle) {
  return open(path, handle);
}

// How every CFile is opened on POSIX: read only (O_RDONLY), an existing file only (no O_CREAT),
// its bytes as they are on disk. POSIX has no share modes: others may still write while we read.
// The descriptor is not inherited: it closes when a program is executed (O_CLOEXEC).
long Open(const CFile::OsChar* name, CFile::Handle* handle) {
  int fd;
  do {
    fd = ::open(name, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;

  // open() succeeds on a folder; a folder is no file to read, as on Windows.
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  *handle = fd;
  return 0;
}

}  // namespace file_os

const CFile::Handle CFile::hFileNull = -1;
