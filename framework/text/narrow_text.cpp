// Characters of UTF-8 and of the double-byte code pages, walked from the start of the text.
#include "framework/text/narrow_text.h"

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at `p` (at most `left` bytes), or 0 when there is
// none: overlong forms, surrogates and code points above U+10FFFF are not valid.
std::size_t Utf8SequenceLength(const unsigned char* p, std::size_t left) {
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

// Whether `byte` begins a two-byte character in `code_page`: the lead bytes of Shift JIS (932)
// and of the GBK (936), Unified Hangul (949) and Big5 (950) code pages.
bool IsLeadByte(unsigned char byte, unsigned code_page) {
  switch (code_page) {
    case 932:
      return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950:
      return byte >= 0x81 && byte <= 0xFE;
    default:
      return false;
  }
}

}  // namespace

std::size_t CharacterLength(const char* text, std::size_t left, unsigned code_page) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  if (code_page == kUtf8CodePage) {
    const std::size_t length = Utf8SequenceLength(p, left);
    return length == 0 ? 1 : length;
  }
  return left >= 2 && IsLeadByte(p[0], code_page) ? 2 : 1;
}

std::size_t CharacterStart(const char* text, std::size_t length, std::size_t at,
                           unsigned code_page) {
  if (at >= length) return length;
  std::size_t start = 0;
  for (;;) {
    const std::size_t next = start + CharacterLength(text + start, length - start, code_page);
    if (next > at) return start;
    start = next;
  }
}

std::size_t NextCharacterStart(const char* text, std::size_t length, std::size_t at,
                               unsigned code_page) {
  const std::size_t start = CharacterStart(text, length, at, code_page);
  if (start == at || start == length) return start;
  return start + CharacterLength(text + start, length - start, code_page);
}
