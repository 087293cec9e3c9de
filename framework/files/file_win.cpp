// CFile on Windows: CreateFileW/ReadFile/CloseHandle, with the stored name made as the full
// path the way the volume shows it. Paths are handled in UTF-16, the form in which Windows
// counts its limits.
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <initializer_list>

#include "framework/files/file_os.h"
#include "framework/text/code_page_win.h"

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

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "\\.\..." or "\\?\..." (either slash): a path that names a device, or bypasses the name
// rules, on purpose.
bool InDeviceNamespace(const wchar_t* path) {
  return IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == L'.' || path[2] == L'?') &&
         IsSeparator(path[3]);
}

// "\\?\..." or "\??\...": a path that Windows passes on as written, without making it full.
bool IsVerbatim(const wchar_t* path) {
  return std::wcsncmp(path, L"\\\\?\\", 4) == 0 || std::wcsncmp(path, L"\\??\\", 4) == 0;
}

// `c` in lower case when it is an ASCII letter: Windows compares the console's names so, and
// no other letter (not the Turkish capital I with a dot) stands for an "i".
wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }

// Where the last component of `path` begins, and where it ends as Windows reads it, without
// its trailing dots and spaces (equal when there is none).
struct LastName {
  std::size_t start;
  std::size_t end;
};
LastName LastNameOf(const wchar_t* path) {
  std::size_t end = std::wcslen(path);
  std::size_t start = end;
  while (start > 0 && !IsSeparator(path[start - 1]) && !(start == 2 && path[1] == L':')) --start;
  while (end > start && (path[end - 1] == L'.' || path[end - 1] == L' ')) --end;
  return {start, end};
}

// Characters that make FindFirstFileW match more than the one name: "*" and "?", and the
// "<", ">" and '"' that the file system takes as wildcards too.
bool HasWildcard(const wchar_t* name) { return std::wcspbrk(name, L"*?<>\"") != nullptr; }

// The full path `full` (made by GetFullPathNameW) in the form in which the
// volume shows names: upper-cased on a volume that does not preserve case, the last component
// as the folder lists it on one that does not store Unicode names. Only a listing of exactly
// that name may change it: a name holding a wildcard would list some other file. A UNC path
// stays as made. False when the volume cannot be queried or the result would not fit.
bool ApplyVolumeForm(wchar_t* full, wchar_t* last_component) {
  if (full[0] == L'\\' && full[1] == L'\\') return true;  // UNC
  const wchar_t root[] = {full[0], L':', L'\\', L'\0'};
  DWORD fs_flags = 0;
  if (!GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, &fs_flags, nullptr, 0)) {
    return false;
  }
  if (!(fs_flags & FS_CASE_IS_PRESERVED)) CharUpperW(full);
  if (!(fs_flags & FS_UNICODE_STORED_ON_DISK) && last_component != nullptr &&
      !HasWildcard(last_component)) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(full, &found);
    if (search != INVALID_HANDLE_VALUE) {
      FindClose(search);
      const std::size_t prefix = static_cast<std::size_t>(last_component - full);
      const std::size_t listed = std::wcslen(found.cFileName);
      if (prefix + listed >= kMaxPath) return false;
      std::wmemcpy(last_component, found.cFileName, listed + 1);
    }
  }
  return true;
}

// The full path of the file named like a device: the full path of the folder that `path`
// names, and the last component of `path` as Windows reads it, without its trailing dots and
// spaces (the "\\?\" form it is opened by would keep them). False when the path has no last
// component, when that is made only of dots and spaces, when it holds a colon ("nul:" and
// "con:.txt" name the device, and no file of such a name can be meant) or when the result
// would not fit.
bool FileInItsFolder(const wchar_t* path, wchar_t* full) {
  const auto [name_start, length] = LastNameOf(path);
  if (name_start == length) return false;
  if (std::wmemchr(path + name_start, L':', length - name_start) != nullptr) return false;

  wchar_t folder[kMaxPath];
  if (name_start == 0) {
    std::wcscpy(folder, L".");
  } else {
    std::wmemcpy(folder, path, name_start);
    folder[name_start] = L'\0';
  }
  DWORD folder_length = GetFullPathNameW(folder, kMaxPath, full, nullptr);
  if (folder_length == 0 || folder_length >= kMaxPath) return false;
  const bool separated = IsSeparator(full[folder_length - 1]);
  const std::size_t name_length = length - name_start;
  if (folder_length + (separated ? 0 : 1) + name_length >= kMaxPath) return false;
  if (!separated) full[folder_length++] = L'\\';
  std::wmemcpy(full + folder_length, path + name_start, name_length);
  full[folder_length + name_length] = L'\0';
  return true;
}

}  // namespace

bool NamesTheConsole(const wchar_t* path) {
  const LastName name = LastNameOf(path);
  for (const wchar_t* console : {L"conin$", L"conout$"}) {
    std::size_t i = 0;
    while (name.start + i < name.end && console[i] != L'\0' &&
           AsciiLower(path[name.start + i]) == console[i]) {
      ++i;
    }
    if (console[i] == L'\0' && name.start + i == name.end) return true;
  }
  return false;
}

bool MakeFullPath(const char* path, FullPath* full) {
  wchar_t wide_path[kMaxPath];
  wchar_t wide_full[kMaxPath];
  wchar_t* last_component = nullptr;
  if (!WideFromNarrow(path, wide_path, kMaxPath)) return false;
  // A "\\?\" or "\??\" path is opened exactly as written, trailing dots, "/" and ".."
  // included, so it is named as written too: a normalised form could name another file.
  if (IsVerbatim(wide_path)) {
    const std::size_t path_length = std::strlen(path);
    if (path_length >= sizeof full->name) return false;
    std::memcpy(full->name, path, path_length + 1);
    return true;
  }
  DWORD length = GetFullPathNameW(wide_path, kMaxPath, wide_full, &last_component);
  if (length == 0 || length >= kMaxPath) return false;

  // A classic device name (NUL, CON, COM1, "aux.txt", ...) makes the full path the device's,
  // "\\.\NAME", and the console's names keep the path a file's although CreateFileW opens the
  // console for them. Unless the path asked for the device namespace itself, the file of that
  // name in its folder is meant.
  full->bypass_device =
      (std::wcsncmp(wide_full, L"\\\\.\\", 4) == 0 || NamesTheConsole(wide_path)) &&
      !InDeviceNamespace(wide_path);
  if (full->bypass_device) {
    if (!FileInItsFolder(wide_path, wide_full)) return false;
  } else if (!ApplyVolumeForm(wide_full, last_component)) {
    return false;
  }
  return NarrowFromWide(wide_full, std::wcslen(wide_full), full->name, sizeof full->name);
}

// How every CFile is opened on Windows: read access only (GENERIC_READ); others may read the file
// but not write or delete it while it is open (FILE_SHARE_READ), so the digest is of one
// content; an existing file only, never created nor truncated (OPEN_EXISTING); its bytes as they
// are on disk. The handle is inheritable (bInheritHandle TRUE): a process started with handle
// inheritance while the file is open would hold it too; neither program starts one.
long Open(const CFile::OsChar* name, CFile::Handle* handle) {
  SECURITY_ATTRIBUTES security = {sizeof security, nullptr, TRUE};
  HANDLE opened = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, &security, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return static_cast<long>(GetLastError());
  *handle = opened;
  return 0;
}

long OpenExisting(const char* path, const FullPath& full,
                  long (*open)(const CFile::OsChar* name, CFile::Handle* handle),
                  CFile::Handle* handle) {
  // The "\\?\" form takes the path as it stands, device names included. "\\?\UNC\" begins a
  // UNC path in that form.
  wchar_t target[kMaxPath + 8];
  bool converted;
  if (full.bypass_device) {
    const bool unc = full.name[0] == '\\' && full.name[1] == '\\';
    const wchar_t* prefix = unc ? L"\\\\?\\UNC\\" : L"\\\\?\\";
    const std::size_t prefix_length = std::wcslen(prefix);
    std::wmemcpy(target, prefix, prefix_length);
    converted = WideFromNarrow(full.name + (unc ? 2 : 0), target + prefix_length,
                               kMaxPath + 8 - prefix_length);
  } else {
    converted = WideFromNarrow(path, target, kMaxPath);
  }
  if (!converted) return ERROR_FILENAME_EXCED_RANGE;
  return open(target, handle);
}

}  // namespace file_os

const CFile::Handle CFile::hFileNull = INVALID_HANDLE_VALUE;
