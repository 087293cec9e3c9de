// CFile on POSIX: open/read/close over a file descriptor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "framework/file.h"

namespace {

// Paths of this many bytes or more are refused, as on Windows (MAX_PATH).
constexpr std::size_t kMaxPath = 260;

long OsRead(CFile::Handle handle, void* buffer, unsigned count, unsigned* delivered) {
  ssize_t n;
  do {
    n = ::read(handle, buffer, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return errno;
  *delivered = static_cast<unsigned>(n);
  return 0;
}

long OsClose(CFile::Handle handle) { return ::close(handle) == 0 ? 0 : errno; }

CFileOsCalls g_calls = {OsRead, OsClose};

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

// The absolute form of `path` against the current folder, into `full` (kMaxPath bytes).
// False when the current folder is unknown or the result needs kMaxPath bytes or more.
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

}  // namespace

const CFile::Handle CFile::hFileNull = -1;

CFileOsCalls SetCFileOsCalls(CFileOsCalls calls) {
  CFileOsCalls previous = g_calls;
  g_calls = calls;
  return previous;
}

CFile::CFile() : m_hFile(hFileNull) {}

CFile::~CFile() {
  if (m_hFile != hFileNull) g_calls.close(m_hFile);  // an error here is dropped on purpose
}

bool CFile::Open(const char* path, unsigned flags, CFileException* error) {
  m_hFile = hFileNull;
  m_strFileName.Empty();

  char full[kMaxPath];
  if (path == nullptr || std::strlen(path) >= kMaxPath || !MakeFullPath(path, full)) {
    if (error != nullptr) *error = CFileException(FileErrorCause::BadPath, 0, path);
    return false;
  }
  m_strFileName = full;

  // POSIX has no share modes: shareDenyWrite cannot be enforced here, so other processes
  // may still write while we read.
  // Existing files only, whatever the flags say: a path that names no file must fail rather
  // than leave an empty file behind.
  (void)flags;
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  long os_error = fd < 0 ? errno : 0;

  // open() succeeds on a folder; a folder is no file to read, as on Windows.
  struct stat info;
  if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    fd = -1;
    os_error = EISDIR;
  }
  if (fd < 0) {
    if (error != nullptr)
      *error = CFileException(CFileException::OsErrorToCause(os_error), os_error, full);
    return false;
  }
  m_hFile = fd;
  return true;
}

unsigned CFile::Read(void* buffer, unsigned count) {
  unsigned delivered = 0;
  long os_error = g_calls.read(m_hFile, buffer, count, &delivered);
  CFileException::ThrowOsError(os_error, m_strFileName);
  return delivered;
}

void CFile::Close() {
  long os_error = 0;
  if (m_hFile != hFileNull) os_error = g_calls.close(m_hFile);
  m_hFile = hFileNull;
  // The name is needed for the error after the reset, so it is taken out first.
  CString name(std::move(m_strFileName));
  m_strFileName.Empty();
  CFileException::ThrowOsError(os_error, name);
}
