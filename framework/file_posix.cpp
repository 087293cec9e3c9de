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

// The absolute form is built here before its length is checked: the current folder and the
// path may together be longer than the result once ".." has been resolved.
constexpr std::size_t kWorkBytes = 2 * kMaxPathBytes;

// Appends the components of `path` to the absolute path `full` (length `*length`), resolving
// "." and ".." as text, the way Windows makes a full path: no symbolic link is followed. False
// when the result would not fit.
bool AppendComponents(char* full, std::size_t* length, const char* path) {
  for (const char* p = path; *p != '\0';) {
    const char* end = std::strchr(p, '/');
    const std::size_t part = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
    if (part == 2 && p[0] == '.' && p[1] == '.') {
      while (*length > 1 && full[*length - 1] != '/') --*length;
      if (*length > 1) --*length;  // drop the separator too, but keep the root "/"
    } else if (part > 0 && !(part == 1 && p[0] == '.')) {
      const std::size_t separator = *length > 1 ? 1 : 0;
      if (*length + separator + part >= kWorkBytes) return false;
      if (separator) full[(*length)++] = '/';
      std::memcpy(full + *length, p, part);
      *length += part;
    }
    full[*length] = '\0';
    p += part;
    if (*p == '/') ++p;
  }
  return true;
}

}  // namespace

// The absolute form against the current folder with "." and ".." resolved as text.
bool MakeFullPath(const char* path, FullPath* full) {
  char work[kWorkBytes] = "/";
  std::size_t length = 1;
  if (path[0] != '/') {
    char cwd[kMaxPathBytes];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return false;
    if (!AppendComponents(work, &length, cwd)) return false;
  }
  if (!AppendComponents(work, &length, path)) return false;
  if (length >= sizeof full->name || Utf16Length(work, length) >= kMaxPath) return false;
  std::memcpy(full->name, work, length + 1);
  return true;
}

// The full path is what is opened, not the path as given: the kernel would resolve ".." after
// a symbolic link, and the file tried must be the one that errors name.
long OpenExisting(const char* /*path*/, const FullPath& full, CFile::Handle* handle) {
  // POSIX has no share modes: other processes may still write while we read.
  int fd;
  do {
    fd = ::open(full.name, O_RDONLY | O_CLOEXEC);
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
