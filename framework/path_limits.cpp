// UTF-16 length of a UTF-8 text, for the path limit.
#include "framework/path_limits.h"

#include <cstring>

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at `p` (at most `left` bytes), or 0 when there is
// none: overlong forms, surrogates and code points above U+10FFFF are not valid.
std::size_t SequenceLength(const unsigned char* p, std::size_t left) {
  const unsigned char lead = p[0];
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (left < length || p[1] < low || p[1] > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsContinuation(p[i])) return 0;
  }
  return length;
}

}  // namespace

std::size_t Utf16Length(const char* text, std::size_t length) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  std::size_t units = 0;
  for (std::size_t at = 0; at < length;) {
    std::size_t sequence = SequenceLength(p + at, length - at);
    if (sequence == 0) sequence = 1;  // an invalid byte: one unit, as a replacement character
    units += sequence == 4 ? 2 : 1;   // four bytes encode a surrogate pair
    at += sequence;
  }
  return units;
}

std::size_t Utf16Length(const char* text) { return Utf16Length(text, std::strlen(text)); }
