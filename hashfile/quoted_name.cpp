// Shell quoting for names in messages: the bare name, double quotes for a name whose only
// special character is "'", single quotes otherwise, and $'...' for bytes that do not print.
#include "filedigest/quoted_name.h"

#include <cstddef>
#include <cstring>

namespace {

// Bytes of the character that starts at `text` (up to `left` bytes), or 0 when it is not a
// printable UTF-8 character: a control, a C1 control, or no valid UTF-8.
std::size_t PrintableLength(const unsigned char* text, std::size_t left) {
  const unsigned char lead = text[0];
  if (lead < 0x20 || lead == 0x7f) return 0;
  if (lead < 0x80) return 1;
  std::size_t length;
  unsigned value;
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
  const unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < smallest[length] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) {
    return 0;
  }
  if (value <= 0x9f) return 0;  // C1 controls
  return length;
}

// A character that a shell takes literally anywhere in a word.
bool IsPlain(char c, bool first) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  if (c == '#' || c == '~') return !first;
  return std::strchr("%+,-./@]_{}", c) != nullptr;
}

// A character that reads the same inside double quotes, so that it can keep a "'" company.
bool FitsDoubleQuotes(char c, bool first) {
  if (c == '{' || c == '}') return false;
  if (c == '#' || c == '~') return first;
  return IsPlain(c, first) || c == ' ' || c == ':' || c == '\'';
}

void AppendEscaped(CString* text, unsigned char byte) {
  static const char kNamed[] = "\a\b\t\n\v\f\r";
  static const char kLetters[] = "abtnvfr";
  const char* named = byte != 0 ? std::strchr(kNamed, byte) : nullptr;
  if (named != nullptr) {
    text->AppendFormat("\\%c", kLetters[named - kNamed]);
  } else {
    text->AppendFormat("\\%03o", static_cast<unsigned>(byte));
  }
}

}  // namespace

CString QuotedName(const char* name) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(name);
  const std::size_t length = std::strlen(name);
  if (length == 0) return CString("''");

  bool plain = true;
  bool double_quotes = true;
  bool printable = true;
  for (std::size_t i = 0; i < length;) {
    const std::size_t size = PrintableLength(bytes + i, length - i);
    if (size == 0) {
      printable = false;
      double_quotes = false;
      plain = false;
      ++i;
      continue;
    }
    if (size == 1) {
      plain = plain && IsPlain(name[i], i == 0);
      double_quotes = double_quotes && FitsDoubleQuotes(name[i], i == 0);
    }
    i += size;
  }
  if (plain) return CString(name);
  if (double_quotes && std::strchr(name, '\'') != nullptr) {
    CString text("\"");
    text += name;
    text += '"';
    return text;
  }

  // Single quotes; a "'" closes them, is escaped and opens them again, and so does every byte
  // that does not print, written as $'\ooo'.
  CString text("'");
  for (std::size_t i = 0; i < length;) {
    const std::size_t size = printable ? 1 : PrintableLength(bytes + i, length - i);
    if (size == 0) {
      text += "'$'";
      AppendEscaped(&text, bytes[i]);
      text += "''";
      ++i;
    } else if (name[i] == '\'') {
      text += "'\\''";
      ++i;
    } else {
      for (std::size_t k = 0; k < size; ++k) text += name[i + k];
      i += size;
    }
  }
  text += '\'';
  return text;
}
