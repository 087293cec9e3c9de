// UTF-16 length of a narrow text, for the path limit.
#include "framework/files/path_limits.h"

#include <cstring>

#include "framework/text/narrow_text.h"

std::size_t Utf16Length(const char* text, std::size_t length, unsigned code_page) {
  std::size_t units = 0;
  for (std::size_t at = 0; at < length;) {
    const std::size_t character = CharacterLength(text + at, length - at, code_page);
    // Four UTF-8 bytes encode a surrogate pair; every other character, one unit.
    units += code_page == kUtf8CodePage && character == 4 ? 2 : 1;
    at += character;
  }
  return units;
}

std::size_t Utf16Length(const char* text, std::size_t length) {
  return Utf16Length(text, length, NarrowCodePage());
}

std::size_t Utf16Length(const char* text) { return Utf16Length(text, std::strlen(text)); }
