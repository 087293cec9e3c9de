// Narrow to UTF-16 and back, over MultiByteToWideChar and WideCharToMultiByte, refusing the
// best-fit mappings and default characters with which Windows would otherwise report success.
#include "framework/text/code_page_win.h"

#include <climits>

namespace {

// CP_ACP resolved: the flags that the conversions take depend on the code page itself.
UINT Resolved(UINT code_page) { return code_page == CP_ACP ? GetACP() : code_page; }

}  // namespace

bool WideFromNarrow(const char* narrow, wchar_t* wide, std::size_t units, UINT code_page) {
  if (units == 0 || units > INT_MAX) return false;
  // Bytes that are no character of the code page would become U+FFFD or a guess.
  return MultiByteToWideChar(Resolved(code_page), MB_ERR_INVALID_CHARS, narrow, -1, wide,
                             static_cast<int>(units)) > 0;
}

bool NarrowFromWide(const wchar_t* wide, std::size_t length, char* narrow, std::size_t bytes,
                    UINT code_page) {
  if (bytes == 0 || bytes > INT_MAX || length > INT_MAX) return false;
  if (length == 0) {
    narrow[0] = '\0';
    return true;
  }
  // Only the terminator fits: a count of 0 would ask the conversion for the size it needs
  // instead, write nothing and succeed.
  if (bytes == 1) return false;
  code_page = Resolved(code_page);
  // Room for the terminator is kept back; a conversion that does not fit fails whole.
  int written;
  if (code_page == CP_UTF8) {
    // UTF-8 holds every character; only a lone surrogate has no form in it. The used-default
    // flag and WC_NO_BEST_FIT_CHARS are not allowed here.
    written = WideCharToMultiByte(code_page, WC_ERR_INVALID_CHARS, wide, static_cast<int>(length),
                                  narrow, static_cast<int>(bytes - 1), nullptr, nullptr);
  } else {
    // Without WC_NO_BEST_FIT_CHARS, "Ā" would become "A": another file's name.
    BOOL used_default = FALSE;
    written = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide, static_cast<int>(length),
                                  narrow, static_cast<int>(bytes - 1), nullptr, &used_default);
    if (used_default) return false;
  }
  if (written <= 0) return false;
  narrow[written] = '\0';
  return true;
}

void LossyNarrowFromWide(const wchar_t* wide, std::size_t length, char* narrow, std::size_t bytes,
                         UINT code_page) {
  if (bytes == 0) return;
  narrow[0] = '\0';
  // With room for the terminator only, a count of 0 would ask for the size needed instead.
  if (bytes == 1 || bytes > INT_MAX || length > INT_MAX) return;
  code_page = Resolved(code_page);
  const DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  // Shortened one character at a time until it fits: a cut inside a surrogate pair or a
  // double-byte character is never made.
  int units = static_cast<int>(length);
  while (units > 0) {
    int written = WideCharToMultiByte(code_page, flags, wide, units, narrow,
                                      static_cast<int>(bytes - 1), nullptr, nullptr);
    if (written > 0) {
      narrow[written] = '\0';
      return;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return;
    --units;
    if (units > 0 && IS_LOW_SURROGATE(wide[units]) && IS_HIGH_SURROGATE(wide[units - 1])) --units;
  }
}
