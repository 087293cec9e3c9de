// Lists and listed files on Windows. A list is UTF-8 whatever the code page: a name goes to
// UTF-16 and is opened by its full path in the "\\?\" form, so that no length limit but the
// system's own (32,767 units) applies. Win32 errors become the errno values whose texts md5sum
// gives for the same failures.
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "framework/code_page_win.h"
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

// The full path of `wide` in the "\\?\" form ("\\?\UNC\" for a share); one already in that
// form as it is.
std::wstring LongPath(const std::wstring& wide) {
  if (wide.rfind(L"\\\\?\\", 0) == 0 || wide.rfind(L"\\??\\", 0) == 0) return wide;
  const DWORD units = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (units == 0) return wide;
  std::wstring full(units, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), units, full.data(), nullptr);
  full.resize(written);
  if (full.rfind(L"\\\\.\\", 0) == 0) return full;  // a device: no other form names it
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The errno value for a Win32 error, as the C run time maps them.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
      return ENOENT;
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
    default:
      return EIO;
  }
}

}  // namespace

int OpenInput(const char* name, bool only_regular, InputFile* file) {
  std::wstring wide;
  try {
    if (!WideName(name, &wide)) return EILSEQ;
    wide = LongPath(wide);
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
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return only_regular ? kNotRegular : ErrnoOf(GetLastError());
  if (only_regular && GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return kNotRegular;
  }
  *file = reinterpret_cast<InputFile>(handle);
  return 0;
}

InputFile StandardInput() { return reinterpret_cast<InputFile>(GetStdHandle(STD_INPUT_HANDLE)); }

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
    default:
      return "Input/output error";
  }
}

bool IsMissingError(int code) { return code == ENOENT; }

CString ListNameForOutput(const char* name) {
  const int bytes = static_cast<int>(std::strlen(name));
  if (GetACP() == CP_UTF8 || bytes == 0) return CString(name);
  std::vector<wchar_t> wide(static_cast<std::size_t>(bytes));
  const int units = MultiByteToWideChar(CP_UTF8, 0, name, bytes, wide.data(), bytes);
  CString text;
  const std::size_t room = 3 * static_cast<std::size_t>(units) + 1;
  LossyNarrowFromWide(wide.data(), static_cast<std::size_t>(units),
                      text.GetBuffer(static_cast<int>(room - 1)), room);
  text.ReleaseBuffer();
  return text;
}
