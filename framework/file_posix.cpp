// CFile on POSIX: open/read/close over a file descriptor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/file_os.h"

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

namespace {

// Appends one component to `full` (length `*length`), resolving "." and ".." as text, the way
// GetFullPathNameA does: no symbolic link is followed. False when the result would not fit.
bool AppendComponent(char* full, std::size_t* length, const char* part, std::size_t part_length) {
  if (part_length == 0 || (part_length == 1 && part[0] == '.')) return true;
  if (part_length == 2 && part[0] == '.' && part[1] == '.') {
    while (*length > 1 && full[*length - 1] != '/') --*length;
    if (*length > 1) --*length;  // drop the separator too, but keep the root "/"
    full[*length] = '\0';
    return true;
  }
  std::size_t need = *length + (*length > 1 ? 1 : 0) + part_length;
  if (need >= kMaxPath) return false;
  if (*length > 1) full[(*length)++] = '/';
  std::memcpy(full + *length, part, part_length);
  *length += part_length;
  full[*length] = '\0';
  return true;
}

}  // namespace

// The absolute form against the current folder with "." and ".." resolved as text.
bool MakeFullPath(const char* path, char* full) {
  char cwd[kMaxPath];
  std::size_t length = 1;
  full[0] = '/';
  full[1] = '\0';
  if (path[0] != '/') {
    if (::getcwd(cwd, sizeof cwd) == nullptr) return false;
    if (!MakeFullPath(cwd, full)) return false;
    length = std::strlen(full);
  }
  for (const char* p = path; *p != '\0';) {
    const char* end = std::strchr(p, '/');
    std::size_t part_length = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
    if (!AppendComponent(full, &length, p, part_length)) return false;
    p += part_length;
    if (*p == '/') ++p;
  }
  return true;
}

long OpenExisting(const char* path, CFile::Handle* handle) {
  // POSIX has no share modes: other processes may still write while we read.
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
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
