// Standard input and listed names on Windows. A list is UTF-8 whatever the code page, so a
// name goes to UTF-16 first and on to the code page by the road of a command-line argument.
#include <windows.h>

#include <cstring>
#include <new>
#include <vector>

#include "filedigest/check_input.h"
#include "framework/code_page_win.h"
#include "framework/exceptions.h"
#include "framework/narrow_path_win.h"

unsigned ReadStandardInput(void* buffer, unsigned count) {
  DWORD read = 0;
  if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, count, &read, nullptr)) {
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE) return 0;  // the writer has closed its end: the end
    CFileException::ThrowOsError(static_cast<long>(error), "standard input");
  }
  return read;
}

namespace {

// The first `bytes` bytes of `name` in UTF-16, bytes that begin no UTF-8 character as U+FFFD
// when `strict` is false; the count of units, 0 when `strict` and `name` is not UTF-8.
int WideFromListName(const char* name, int bytes, bool strict, std::vector<wchar_t>* wide) {
  try {
    wide->resize(static_cast<std::size_t>(bytes));  // never more units than bytes
  } catch (const std::bad_alloc&) {
    AfxThrowMemoryException();
  }
  return MultiByteToWideChar(CP_UTF8, strict ? MB_ERR_INVALID_CHARS : 0, name, bytes, wide->data(),
                             static_cast<int>(wide->size()));
}

// The first `units` units of `wide` as the code page shows them, "?" for what it cannot hold.
CString ShownInCodePage(const std::vector<wchar_t>& wide, int units) {
  CString text;
  const std::size_t room = 3 * static_cast<std::size_t>(units) + 1;
  LossyNarrowFromWide(wide.data(), static_cast<std::size_t>(units),
                      text.GetBuffer(static_cast<int>(room - 1)), room);
  text.ReleaseBuffer();
  return text;
}

}  // namespace

CString PathFromListName(const char* name) {
  const int bytes = static_cast<int>(std::strlen(name));
  if (bytes == 0) return CString();
  std::vector<wchar_t> wide;
  const int units = WideFromListName(name, bytes, true, &wide);
  if (units > 0) return NarrowPathFromWide(wide.data(), static_cast<std::size_t>(units));
  // Not UTF-8: never opened, and named with U+FFFD for each byte that begins no character.
  AfxThrowFileException(FileErrorCause::BadPath, 0,
                        ShownInCodePage(wide, WideFromListName(name, bytes, false, &wide)));
}

CString ListNameForOutput(const char* name) {
  const int bytes = static_cast<int>(std::strlen(name));
  if (GetACP() == CP_UTF8 || bytes == 0) return CString(name);
  std::vector<wchar_t> wide;
  return ShownInCodePage(wide, WideFromListName(name, bytes, false, &wide));
}

bool IsNoSuchFile(const CFileException& error) {
  return error.m_lOsError == ERROR_FILE_NOT_FOUND || error.m_lOsError == ERROR_PATH_NOT_FOUND;
}
