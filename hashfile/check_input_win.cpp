// Lists and listed files on Windows. A list is UTF-8 whatever the code page: a name goes to
// UTF-16 and is opened by its full path in the "\\?\" form, so that no length limit but the
// system's own (32,767 units) applies. Win32 errors become the errno values whose texts md5sum
// gives for the same failures.
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "framework/text/code_page_win.h"
#include "hashfile/check_input.h"

namespace {

// `name` (UTF-8) in UTF-16; false when it is not UTF-8.
bool WideName(const char* name, std::wstring* wide) {
  const int bytes = static_cast<int>(std::strlen(name));
  if (bytes == 0) return true;
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, bytes, nullptr, 0);
  if (units <= 0) return false;
  wide->resize(static_cast<std::size_t>(units));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, bytes, wide->data(), units);
  return true;
}

// The full path of `wide` in the "\\?\" form ("\\?\UNC\" for a share), made as text: "." and
// ".." resolved, and nothing else changed, so that a name ending in a dot or a space names that
// very file as it does on POSIX (Windows' own resolution would drop them). One already in that
// form, or a device's "\\.\", is kept as it is.
std::wstring LongPath(std::wstring wide) {
  if (wide.rfind(L"\\\\?\\", 0) == 0 || wide.rfind(L"\\??\\", 0) == 0 ||
      wide.rfind(L"\\\\.\\", 0) == 0 || wide.rfind(L"//./", 0) == 0) {
    return wide;
  }
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  std::wstring root;  // "C:\" or "\\server\share\", the part that ".." does not climb
  std::wstring rest;
  if (wide.size() >= 2 && wide[0] == L'\\' && wide[1] == L'\\') {
    std::size_t share_end = wide.find(L'\\', 2);
    if (share_end != std::wstring::npos) share_end = wide.find(L'\\', share_end + 1);
    if (share_end == std::wstring::npos) share_end = wide.size();
    root = L"UNC\\" + wide.substr(2, share_end - 2) + L"\\";
    rest = share_end < wide.size() ? wide.substr(share_end + 1) : L"";
  } else {
    // Relative, rooted or drive-relative: the system's full path of its folder part.
    std::wstring base;
    if (wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\') {
      base = wide.substr(0, 3);
      rest = wide.substr(3);
    } else {
      const std::wstring start = wide.size() >= 2 && wide[1] == L':' ? wide.substr(0, 2)
                                 : !wide.empty() && wide[0] == L'\\' ? L"\\"
                                                                     : L".";
      const DWORD units = GetFullPathNameW(start.c_str(), 0, nullptr, nullptr);
      if (units == 0) return wide;
      base.assign(units, L'\0');
      base.resize(GetFullPathNameW(start.c_str(), units, base.data(), nullptr));
      rest = wide.substr(start == L"." ? 0 : start.size());
    }
    if (base.rfind(L"\\\\", 0) == 0) return LongPath(base + L"\\" + rest);  // a share
    if (base.size() < 3) return wide;
    root = base.substr(0, 3);
    rest = base.substr(3) + L"\\" + rest;
  }
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i < rest.size() && rest[i] != L'\\') continue;
    const std::wstring part = rest.substr(start, i - start);
    start = i + 1;
    if (part.empty() || part == L".") continue;
    if (part == L"..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::wstring full = L"\\\\?\\" + root;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) full += L'\\';
    full += parts[i];
  }
  // A name that ends in a separator names a folder, as on POSIX.
  if (!wide.empty() && wide.back() == L'\\' && !parts.empty()) full += L'\\';
  return full;
}

// The errno value for a Win32 error, as the C run time maps them. This is the second table of
// Win32 errors: CFileException's (framework/text/file_exception.cpp) gives the causes whose texts
// HashDrop shows; this one gives the errno values whose texts md5sum writes, which are hashfile's.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_NETWORK_ACCESS_DENIED:
      return EACCES;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    default:
      return EIO;
  }
}

// Whether a part of `path` between separators is longer than 255 units.
bool HasLongComponent(const std::wstring& path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == L'\\' || path[i] == L'/') {
      if (i - start > 255) return true;
      start = i + 1;
    }
  }
  return false;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The error that POSIX gives for a name whose folder part is not a folder: ENOTDIR where a part
// before the last (or before a final separator) is a file or a device, ENOENT where it does not
// exist, 0 where every folder on the way is one. `full` is the name's "\\?\" form, checked one
// part at a time from its root; `from` is where its first part after the root starts.
int FolderPartError(const std::wstring& full, std::size_t from) {
  for (std::size_t i = from; i < full.size(); ++i) {
    if (full[i] != L'\\') continue;
    const DWORD attributes = GetFileAttributesW(full.substr(0, i).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return ENOENT;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ENOTDIR;
  }
  return 0;
}

// Where the first part after the root of a "\\?\" path starts ("\\?\C:\" or "\\?\UNC\s\h\").
std::size_t FirstPart(const std::wstring& full) {
  if (full.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    std::size_t at = full.find(L'\\', 8);
    if (at != std::wstring::npos) at = full.find(L'\\', at + 1);
    return at == std::wstring::npos ? full.size() : at + 1;
  }
  return full.size() >= 7 ? 7 : full.size();
}

// Whether `wide` holds a "." or ".." part after another part: POSIX resolves it through the
// part before it, which must then be a folder ("file/.." is "Not a directory"), while the
// text's resolution would drop that part unseen.
bool ClimbsThroughAPart(const std::wstring& wide) {
  std::size_t start = 0;
  bool after_part = false;
  for (std::size_t i = 0; i <= wide.size(); ++i) {
    if (i < wide.size() && !IsSeparator(wide[i])) continue;
    const std::wstring part = wide.substr(start, i - start);
    start = i + 1;
    if (part.empty()) continue;
    if ((part == L"." || part == L"..") && after_part) return true;
    after_part = part.back() != L':';
  }
  return false;
}

// The folders on the way to `wide` that a "." or ".." part climbs through, checked as POSIX
// checks them: 0 when each is a folder.
int ClimbError(const std::wstring& wide) {
  std::size_t start = 0;
  bool after_part = false;
  for (std::size_t i = 0; i <= wide.size(); ++i) {
    if (i < wide.size() && !IsSeparator(wide[i])) continue;
    const std::wstring part = wide.substr(start, i - start);
    if (!part.empty()) {
      if ((part == L"." || part == L"..") && after_part) {
        const std::wstring full = LongPath(wide.substr(0, start));
        const int error = FolderPartError(full, FirstPart(full));
        if (error != 0) return error;
        const DWORD attributes = GetFileAttributesW(full.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return ENOENT;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ENOTDIR;
      }
      after_part = part.back() != L':';
    }
    start = i + 1;
  }
  return 0;
}

}  // namespace

int OpenInput(const char* name, bool only_regular, InputFile* file) {
  std::wstring wide;
  try {
    if (!WideName(name, &wide)) return EILSEQ;
    if (wide.empty()) return ENOENT;  // no file has the empty name
    if (ClimbsThroughAPart(wide)) {
      const int error = ClimbError(wide);
      if (error != 0) return error;
    }
    wide = LongPath(std::move(wide));
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (only_regular && (attributes == INVALID_FILE_ATTRIBUTES ||
                       (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)) {
    return kNotRegular;
  }
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return EISDIR;  // a folder opens on POSIX and fails its first read with this text
  }
  // Read access; others may read, write and delete the file meanwhile, as on POSIX; an existing
  // file only; read from start to end. The handle is not inheritable (no security attributes).
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (only_regular) {
      return error == ERROR_TOO_MANY_OPEN_FILES ? kNoDescriptor : kNotRegular;
    }
    // A name longer than a file system keeps (255 units) is refused as an invalid name; the
    // kernel of POSIX says, as md5sum then does, that the name is too long.
    if (HasLongComponent(wide)) return ENAMETOOLONG;
    const int code = ErrnoOf(error);
    if (code == ENOENT || error == ERROR_INVALID_NAME) {
      // "file/x": POSIX says that the folder part is not a folder.
      try {
        const int folder_error = FolderPartError(wide, FirstPart(wide));
        if (folder_error == ENOTDIR) return ENOTDIR;
      } catch (const std::bad_alloc&) {
        return ENOMEM;
      }
    }
    return code;
  }
  if (only_regular && GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return kNotRegular;
  }
  *file = reinterpret_cast<InputFile>(handle);
  return 0;
}

bool TakeOwnDescriptorTable() { return false; }

InputFile StandardInput() { return reinterpret_cast<InputFile>(GetStdHandle(STD_INPUT_HANDLE)); }

int CloseStandardInput() {
  const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
  return handle == nullptr || handle == INVALID_HANDLE_VALUE ? EBADF : 0;
}

int ReadInput(InputFile file, void* buffer, std::size_t size, std::size_t* count) {
  DWORD read = 0;
  const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  if (!ReadFile(reinterpret_cast<HANDLE>(file), buffer, want, &read, nullptr)) {
    const DWORD error = GetLastError();
    if (error != ERROR_BROKEN_PIPE) return ErrnoOf(error);  // a closed pipe is its end
    read = 0;
  }
  *count = read;
  return 0;
}

void CloseInput(InputFile file) { CloseHandle(reinterpret_cast<HANDLE>(file)); }

bool IsDiskFile(InputFile file) {
  return GetFileType(reinterpret_cast<HANDLE>(file)) == FILE_TYPE_DISK;
}

// glibc's texts, which md5sum writes; the Windows C run time words some of them differently.
const char* ErrorText(int code) {
  switch (code) {
    case ENOENT:
      return "No such file or directory";
    case EACCES:
      return "Permission denied";
    case EISDIR:
      return "Is a directory";
    case ENAMETOOLONG:
      return "File name too long";
    case ENOMEM:
      return "Cannot allocate memory";
    case EMFILE:
      return "Too many open files";
    case EILSEQ:
      return "Invalid or incomplete multibyte or wide character";
    case ENOTDIR:
      return "Not a directory";
    case EBADF:
      return "Bad file descriptor";
    default:
      return "Input/output error";
  }
}

bool IsMissingError(int code) { return code == ENOENT; }

bool IsOutOfDescriptors(int code) { return code == EMFILE; }

const char* ListNameForOutput(const char* name, CString* storage) {
  const int bytes = static_cast<int>(std::strlen(name));
  if (GetACP() == CP_UTF8 || bytes == 0) return name;
  std::vector<wchar_t> wide(static_cast<std::size_t>(bytes));
  const int units = MultiByteToWideChar(CP_UTF8, 0, name, bytes, wide.data(), bytes);
  const std::size_t room = 3 * static_cast<std::size_t>(units) + 1;
  LossyNarrowFromWide(wide.data(), static_cast<std::size_t>(units),
                      storage->GetBuffer(static_cast<int>(room - 1)), room);
  storage->ReleaseBuffer();
  return *storage;
}
