// Shell quoting for names in messages: the bare name; double quotes for a name with a "'" whose
// every character reads the same there; single quotes otherwise, with each run of bytes that do
// not print as one $'...' ("\t" as named escapes, others in octal), and a ":" quoted too.
#include "hashfile/quoted_name.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

namespace {

struct Range {
  std::uint32_t first;
  std::uint32_t last;
};

constexpr Range kPrintable[] = {
#include "hashfile/printable_ranges.inc"
};

// Bytes of the character that starts at `text` (up to `left` bytes), or 0 when it is not a
// printable character: a control, an unassigned or other unprintable code point, or no valid
// UTF-8 (each of whose bytes is then escaped alone).
std::size_t PrintableLength(const unsigned char* text, std::size_t left) {
  const unsigned char lead = text[0];
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7f ? 1 : 0;
  std::size_t length;
  std::uint32_t value;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    value = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    value = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (length > left) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((text[i] & 0xc0) != 0x80) return 0;
    value = value << 6 | (text[i] & 0x3f);
  }
  const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < smallest[length] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) {
    return 0;
  }
  return IsPrintableCodePoint(value) ? length : 0;
}

// A character that a shell takes literally where it stands in `name` (of `length` bytes).
bool IsPlain(char c, std::size_t at, std::size_t length) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  if (c == '#' || c == '~') return at != 0;
  if (c == '{' || c == '}') return length != 1;  // alone, a brace is special
  return std::strchr("%+,-./@]_", c) != nullptr;
}

// A character that reads the same inside double quotes as in a shell word, so that a name with
// a "'" can be written there.
bool FitsDoubleQuotes(char c, std::size_t at, std::size_t length) {
  if (c == '{' || c == '}') return length == 1;
  if (c == '#' || c == '~') return at == 0;
  return IsPlain(c, at, length) || c == ' ' || c == ':' || c == '\'';
}

void AppendEscaped(CString* text, unsigned char byte) {
  static const char kNamed[] = "\a\b\t\n\v\f\r";
  static const char kLetters[] = "abtnvfr";
  const char* named = byte != 0 ? std::strchr(kNamed, byte) : nullptr;
  // Appended a byte at a time: a name of millions of line ends is quoted in its length's time.
  *text += '\\';
  if (named != nullptr) {
    *text += kLetters[named - kNamed];
  } else {
    *text += static_cast<char>('0' + (byte >> 6));
    *text += static_cast<char>('0' + (byte >> 3 & 7));
    *text += static_cast<char>('0' + (byte & 7));
  }
}

}  // namespace

CString LocaleQuoted(const char* text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const std::size_t length = std::strlen(text);
  CString quoted("\xe2\x80\x98");
  for (std::size_t i = 0; i < length;) {
    const std::size_t size = PrintableLength(bytes + i, length - i);
    if (size == 0) {
      AppendEscaped(&quoted, bytes[i]);
      ++i;
      continue;
    }
    if (text[i] == '\\') quoted += '\\';
    for (std::size_t k = 0; k < size; ++k) quoted += text[i + k];
    i += size;
  }
  quoted += "\xe2\x80\x99";
  return quoted;
}

bool IsPrintableCodePoint(std::uint32_t code) {
  const Range* end = kPrintable + sizeof kPrintable / sizeof kPrintable[0];
  const Range* found = std::upper_bound(
      kPrintable, end, code, [](std::uint32_t c, const Range& r) { return c < r.first; });
  return found != kPrintable && code <= (found - 1)->last;
}

CString QuotedName(const char* name) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(name);
  const std::size_t length = std::strlen(name);
  if (length == 0) return CString("''");

  bool plain = true;
  bool double_quotes = true;
  bool ends_unprintable = false;
  for (std::size_t i = 0; i < length;) {
    const std::size_t size = PrintableLength(bytes + i, length - i);
    ends_unprintable = size == 0;
    if (size == 0) {
      plain = false;
      double_quotes = false;
      ++i;
      continue;
    }
    if (size == 1) {
      plain = plain && IsPlain(name[i], i, length);
      double_quotes = double_quotes && FitsDoubleQuotes(name[i], i, length);
    }
    i += size;
  }
  if (plain) return CString(name);
  const bool has_quote = std::strchr(name, '\'') != nullptr;
  if (double_quotes && has_quote) {
    CString text("\"");
    text += name;
    text += '"';
    return text;
  }

  // Single quotes. A "'" closes them, is escaped and opens them again; a run of bytes that do
  // not print closes them and is one $'...', reopened before the next character that prints.
  // md5sum writes a name with a "'" twice, the first time only to measure it, and the second
  // starts in the state that the first ended in: after a last byte that does not print, as if
  // a $'...' were open before the first character: '' before a printing one, and no $'
  // before a byte that does not print.
  // Room for the longest quoting at once (a byte that does not print alone between two that do
  // is '$'\ooo, 7 bytes): a long name is quoted without copies of its growing text. Only what
  // is written is touched.
  CString text;
  if (length < static_cast<std::size_t>(INT_MAX) / 7 - 16) {
    text.GetBuffer(static_cast<int>(7 * length + 16));
    text.ReleaseBuffer(0);
  }
  text += '\'';
  bool escaping = has_quote && ends_unprintable;
  for (std::size_t i = 0; i < length;) {
    const std::size_t size = PrintableLength(bytes + i, length - i);
    if (size == 0) {
      if (!escaping) text += "'$'";
      escaping = true;
      AppendEscaped(&text, bytes[i]);
      ++i;
      continue;
    }
    if (name[i] == '\'') {
      text += "'\\''";
    } else {
      if (escaping) text += "''";
      for (std::size_t k = 0; k < size; ++k) text += name[i + k];
    }
    escaping = false;
    i += size;
  }
  text += '\'';
  return text;
}
