// UTF-16 and UTF-8 over the Win32 conversions.
#include <windows.h>

#include "tests/support/utf16.h"

namespace support {

std::string Utf8(const std::wstring& wide) {
  // Both conversion calls fail on a source length of zero, so empty text is answered here.
  if (wide.empty()) return {};
  // With no output buffer the call only measures. The explicit source length keeps a terminator
  // out of the count and lets embedded nulls through.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                        nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), bytes,
                      nullptr, nullptr);
  return text;
}

std::wstring Utf16(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int units =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  // A failed measurement yields an empty string. Otherwise the size is exact: the three bytes E2
  // 82 AC need one unit.
  std::wstring wide(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), units);
  return wide;
}

}  // namespace support
