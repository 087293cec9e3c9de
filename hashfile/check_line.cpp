// The forms of a line of a sum file, byte for byte as coreutils 9.1's programs read them, so
// that every list one of them accepts, and only those, is accepted here.
#include "hashfile/check_line.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "filedigest/text_units.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// isspace in the C locale: what strtoumax skips before a number.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Exactly `hex` hexadecimal digits in either case, then the end of the text.
bool ReadDigest(const char* text, std::size_t hex, SumDigest* digest) {
  for (std::size_t i = 0; i < hex; i += 2) {
    const int high = HexValue(text[i]);
    if (high < 0) return false;
    const int low = HexValue(text[i + 1]);
    if (low < 0) return false;
    digest->bytes[i / 2] = static_cast<unsigned char>(high << 4 | low);
  }
  digest->size = hex / 2;
  return text[hex] == '\0';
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

// The tagged form after "<TAG> (": the name runs to the last ")", then " = " and the digest,
// blanks around the "=" optional.
CheckLineKind ParseTagged(char* text, std::size_t length, bool escaped, std::size_t hex,
                          CheckEntry* entry) {
  if (length == 0) return CheckLineKind::kImproper;
  std::size_t i = length - 1;
  while (i > 0 && text[i] != ')') --i;
  if (text[i] != ')') return CheckLineKind::kImproper;
  if (escaped && !Unescape(text, i)) return CheckLineKind::kImproper;
  text[i++] = '\0';
  while (IsBlank(text[i])) ++i;
  if (text[i++] != '=') return CheckLineKind::kImproper;
  while (IsBlank(text[i])) ++i;
  if (!ReadDigest(text + i, hex, &entry->digest)) return CheckLineKind::kImproper;
  entry->name = text;
  return CheckLineKind::kEntry;
}

// The length in bits after "BLAKE2b-", read as b2sum reads it (any base strtoumax takes, blanks
// before it, no sign "-"); 0 when it is not a length of `algorithm`. `*end` is after it.
std::size_t TaggedBits(char* text, const DigestAlgorithm& algorithm, char** end) {
  const char* q = text;
  while (IsSpace(*q)) ++q;
  if (*q == '-') return 0;
  errno = 0;
  const std::uintmax_t bits = std::strtoumax(text, end, 0);
  if (*end == text || errno == ERANGE) return 0;
  if (bits == 0 || bits % 8 != 0 || bits > 8 * algorithm.bytes ||
      bits < 8 * algorithm.fewest_bytes) {
    return 0;
  }
  return static_cast<std::size_t>(bits);
}

}  // namespace

CheckLineKind ParseCheckLine(char* line, std::size_t length, const DigestAlgorithm& algorithm,
                             CheckLineForms* forms, CheckEntry* entry) {
  if (length > 0 && line[0] == '#') return CheckLineKind::kSkipped;
  if (length > 0 && line[length - 1] == '\r') --length;
  if (length == 0) return CheckLineKind::kSkipped;
  // From here the line is also a C string: a NUL inside it ends the name or the digest there.
  line[length] = '\0';

  const bool many_lengths = HasManyLengths(algorithm);
  std::size_t hex = 2 * algorithm.bytes;
  std::size_t i = 0;
  while (IsBlank(line[i])) ++i;
  const bool escaped = line[i] == '\\';
  if (escaped) ++i;

  const std::size_t tag_length = algorithm.tag != nullptr ? std::strlen(algorithm.tag) : 0;
  if (tag_length != 0 && std::strncmp(line + i, algorithm.tag, tag_length) == 0) {
    i += tag_length;
    if (many_lengths) {
      // b2sum's reading: the byte after the tag is passed over whatever it is ("-" starts the
      // length, "(" stays).
      if (i >= length) return CheckLineKind::kImproper;
      const bool length_given = line[i] == '-';
      if (line[i] != '(') ++i;
      if (length_given) {
        char* end = nullptr;
        const std::size_t bits = TaggedBits(line + i, algorithm, &end);
        if (bits == 0) return CheckLineKind::kImproper;
        i = static_cast<std::size_t>(end - line);
        hex = bits / 4;
      }
    }
    if (line[i] == ' ') ++i;
    if (line[i] != '(') return CheckLineKind::kImproper;
    ++i;
    return ParseTagged(line + i, length - i, escaped, hex, entry);
  }

  // The digest, a blank and a name of one byte; for many lengths, b2sum's shortest line.
  const std::size_t shortest = many_lengths ? 3 : hex + 2;
  if (length - i < shortest + (line[i] == '\\' ? 1 : 0)) return CheckLineKind::kImproper;
  char* digits = line + i;
  if (many_lengths) {
    // The line's own length: its run of hexadecimal digits.
    hex = 0;
    while (HexValue(digits[hex]) >= 0) ++hex;
    if (hex < 2 * algorithm.fewest_bytes || hex % 2 != 0 || hex > 2 * algorithm.bytes) {
      return CheckLineKind::kImproper;
    }
  }
  i += hex;
  if (!IsBlank(line[i])) return CheckLineKind::kImproper;
  line[i++] = '\0';
  if (!ReadDigest(digits, hex, &entry->digest)) return CheckLineKind::kImproper;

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
