// CFile on Windows: CreateFileA/ReadFile/CloseHandle, with the stored name made as the full
// path the way the volume shows it.
#include <windows.h>

#include <cstring>

#include "framework/file_os.h"

namespace file_os {

long Read(CFile::Handle handle, void* buffer, unsigned count, unsigned* delivered) {
  DWORD n = 0;
  if (!ReadFile(handle, buffer, count, &n, nullptr)) return static_cast<long>(GetLastError());
  *delivered = n;
  return 0;
}

long Close(CFile::Handle handle) {
  return CloseHandle(handle) ? 0 : static_cast<long>(GetLastError());
}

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

long OpenExisting(const char* path, CFile::Handle* handle) {
  // Read access; others may read but not write (shareDenyWrite).
  SECURITY_ATTRIBUTES security = {sizeof security, nullptr, TRUE};
  HANDLE opened = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, &security, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return static_cast<long>(GetLastError());
  *handle = opened;
  return 0;
}

}  // namespace file_os

const CFile::Handle CFile::hFileNull = INVALID_HANDLE_VALUE;
