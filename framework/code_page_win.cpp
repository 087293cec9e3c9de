// Narrow to UTF-16 and back, over MultiByteToWideChar and WideCharToMultiByte.
#include "framework/code_page_win.h"

#include <windows.h>

#include <climits>

bool WideFromNarrow(const char* narrow, wchar_t* wide, std::size_t units) {
  if (units == 0 || units > INT_MAX) return false;
  return MultiByteToWideChar(CP_ACP, 0, narrow, -1, wide, static_cast<int>(units)) > 0;
}

bool NarrowFromWide(const wchar_t* wide, std::size_t length, char* narrow, std::size_t bytes) {
  if (bytes == 0 || bytes > INT_MAX || length > INT_MAX) return false;
  if (length == 0) {
    narrow[0] = '\0';
    return true;
  }
  // Room for the terminator is kept back; a conversion that does not fit fails whole.
  int written = WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(length), narrow,
                                    static_cast<int>(bytes - 1), nullptr, nullptr);
  if (written <= 0) return false;
  narrow[written] = '\0';
  return true;
}
