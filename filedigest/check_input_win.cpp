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

CString PathFromListName(const char* name) {
  const int bytes = static_cast<int>(std::strlen(name));
  if (bytes == 0) return CString();
  std::vector<wchar_t> wide;
  try {
    wide.resize(static_cast<std::size_t>(bytes));  // never more units than bytes
  } catch (const std::bad_alloc&) {
    AfxThrowMemoryException();
  }
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, bytes, wide.data(),
                                        static_cast<int>(wide.size()));
  if (units > 0) return NarrowPathFromWide(wide.data(), static_cast<std::size_t>(units));

  // Not UTF-8: never opened; named with U+FFFD for each byte that begins no character, as the
  // code page can show it.
  const int shown =
      MultiByteToWideChar(CP_UTF8, 0, name, bytes, wide.data(), static_cast<int>(wide.size()));
  CString text;
  const std::size_t room = 3 * static_cast<std::size_t>(shown) + 1;
  LossyNarrowFromWide(wide.data(), static_cast<std::size_t>(shown),
                      text.GetBuffer(static_cast<int>(room - 1)), room);
  text.ReleaseBuffer();
  AfxThrowFileException(FileErrorCause::BadPath, 0, text);
}

bool IsNoSuchFile(const CFileException& error) {
  return error.m_lOsError == ERROR_FILE_NOT_FOUND || error.m_lOsError == ERROR_PATH_NOT_FOUND;
}
