// The forms of a line of a digest list, byte for byte as md5sum 9.1 reads them, so that every
// list it accepts, and only those, is accepted here.
#include "hashfile/check_line.h"

#include <cstring>

namespace {

constexpr std::size_t kHexDigits = 32;
// The digest, a blank and a name of one byte.
constexpr std::size_t kShortestLine = kHexDigits + 2;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Exactly 32 hexadecimal digits in either case, then the end of the text.
bool ReadDigest(const char* text, Digest* digest) {
  for (std::size_t i = 0; i < kHexDigits; i += 2) {
    const int high = HexValue(text[i]);
    if (high < 0) return false;
    const int low = HexValue(text[i + 1]);
    if (low < 0) return false;
    (*digest)[i / 2] = static_cast<unsigned char>(high << 4 | low);
  }
  return text[kHexDigits] == '\0';
}

// Undoes the escapes of the first `length` bytes of `name` in place and ends it with a
// terminator where that leaves room. False for any other escape, a lone "\" at the end or a NUL.
bool Unescape(char* name, std::size_t length) {
  char* out = name;
  for (std::size_t i = 0; i < length; ++i) {
    if (name[i] == '\0') return false;
    if (name[i] != '\\') {
      *out++ = name[i];
      continue;
    }
    if (++i == length) return false;
    switch (name[i]) {
      case '\\':
        *out++ = '\\';
        break;
      case 'n':
        *out++ = '\n';
        break;
      case 'r':
        *out++ = '\r';
        break;
      default:
        return false;
    }
  }
  if (out < name + length) *out = '\0';
  return true;
}

// The tagged form after "MD5 (": the name runs to the last ")", then " = " and the digest,
// blanks around the "=" optional.
CheckLineKind ParseTagged(char* text, std::size_t length, bool escaped, CheckEntry* entry) {
  if (length == 0) return CheckLineKind::kImproper;
  std::size_t i = length - 1;
  while (i > 0 && text[i] != ')') --i;
  if (text[i] != ')') return CheckLineKind::kImproper;
  if (escaped && !Unescape(text, i)) return CheckLineKind::kImproper;
  text[i++] = '\0';
  while (IsBlank(text[i])) ++i;
  if (text[i++] != '=') return CheckLineKind::kImproper;
  while (IsBlank(text[i])) ++i;
  if (!ReadDigest(text + i, &entry->digest)) return CheckLineKind::kImproper;
  entry->name = text;
  return CheckLineKind::kEntry;
}

}  // namespace

CheckLineKind ParseCheckLine(char* line, std::size_t length, CheckLineForms* forms,
                             CheckEntry* entry) {
  if (length > 0 && line[0] == '#') return CheckLineKind::kSkipped;
  if (length > 0 && line[length - 1] == '\r') --length;
  if (length == 0) return CheckLineKind::kSkipped;
  // From here the line is also a C string: a NUL inside it ends the name or the digest there.
  line[length] = '\0';

  std::size_t i = 0;
  while (IsBlank(line[i])) ++i;
  const bool escaped = line[i] == '\\';
  if (escaped) ++i;

  if (std::strncmp(line + i, "MD5", 3) == 0) {
    i += 3;
    if (line[i] == ' ') ++i;
    if (line[i] != '(') return CheckLineKind::kImproper;
    ++i;
    return ParseTagged(line + i, length - i, escaped, entry);
  }

  if (length - i < kShortestLine + (line[i] == '\\' ? 1 : 0)) return CheckLineKind::kImproper;
  char* digits = line + i;
  i += kHexDigits;
  if (!IsBlank(line[i])) return CheckLineKind::kImproper;
  line[i++] = '\0';
  if (!ReadDigest(digits, &entry->digest)) return CheckLineKind::kImproper;

  // One blank and a name that starts with neither a space nor "*" is the reversed form; two
  // blanks, or a blank and "*", the text or binary form.
  if (length - i == 1 || (line[i] != ' ' && line[i] != '*')) {
    if (forms->reversed == 0) return CheckLineKind::kImproper;
    forms->reversed = 1;
  } else if (forms->reversed != 1) {
    forms->reversed = 0;
    ++i;
  }
  if (escaped && !Unescape(line + i, length - i)) return CheckLineKind::kImproper;
  entry->name = line + i;
  return CheckLineKind::kEntry;
}
