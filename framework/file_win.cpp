// CFile on Windows: CreateFileA/ReadFile/CloseHandle, with the stored name made as the full
// path the way the volume shows it.
#include <windows.h>

#include <cstring>
#include <utility>

#include "framework/file.h"

namespace {

long OsRead(CFile::Handle handle, void* buffer, unsigned count, unsigned* delivered) {
  DWORD n = 0;
  if (!ReadFile(handle, buffer, count, &n, nullptr)) return static_cast<long>(GetLastError());
  *delivered = n;
  return 0;
}

long OsClose(CFile::Handle handle) {
  return CloseHandle(handle) ? 0 : static_cast<long>(GetLastError());
}

CFileOsCalls g_calls = {OsRead, OsClose};

// The full path of `path` into `full` (MAX_PATH bytes) as the volume shows names: upper-cased
// on a volume that does not preserve case, the last component as the folder lists it on one
// that does not store Unicode names. A UNC path stays as GetFullPathNameA makes it. False
// when the full path cannot be made, the volume cannot be queried, or the result would need
// MAX_PATH bytes or more.
bool MakeFullPath(const char* path, char* full) {
  char* last_component = nullptr;
  DWORD length = GetFullPathNameA(path, MAX_PATH, full, &last_component);
  if (length == 0 || length >= MAX_PATH) return false;
  if (full[0] == '\\' && full[1] == '\\') return true;  // UNC

  char root[4] = {full[0], ':', '\\', '\0'};
  DWORD fs_flags = 0;
  if (!GetVolumeInformationA(root, nullptr, 0, nullptr, nullptr, &fs_flags, nullptr, 0)) {
    return false;
  }
  if (!(fs_flags & FS_CASE_IS_PRESERVED)) CharUpperA(full);
  if (!(fs_flags & FS_UNICODE_STORED_ON_DISK) && last_component != nullptr) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(full, &found);
    if (search != INVALID_HANDLE_VALUE) {
      FindClose(search);
      std::size_t prefix = static_cast<std::size_t>(last_component - full);
      std::size_t listed = std::strlen(found.cFileName);
      if (prefix + listed >= MAX_PATH) return false;
      std::memcpy(last_component, found.cFileName, listed + 1);
    }
  }
  return true;
}

}  // namespace

const CFile::Handle CFile::hFileNull = INVALID_HANDLE_VALUE;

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

  char full[MAX_PATH];
  if (path == nullptr || std::strlen(path) >= MAX_PATH || !MakeFullPath(path, full)) {
    if (error != nullptr) *error = CFileException(FileErrorCause::BadPath, 0, path);
    return false;
  }
  m_strFileName = full;

  // Read access; others may read but not write (shareDenyWrite). Existing files only,
  // whatever the flags say: a path that names no file must fail rather than leave an empty
  // file behind.
  (void)flags;
  SECURITY_ATTRIBUTES security = {sizeof security, nullptr, TRUE};
  HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, &security, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    long os_error = static_cast<long>(GetLastError());
    if (error != nullptr)
      *error = CFileException(CFileException::OsErrorToCause(os_error), os_error, full);
    return false;
  }
  m_hFile = handle;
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
