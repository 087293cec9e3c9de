// The rules of a digest in text: the digests found in one pass, then their lines in another.
#include "filedigest/digest_text.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "filedigest/text_units.h"

namespace {

bool IsUpperHex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); }

// What is trimmed from the ends of a line shown: spaces, tabs, no-break and ideographic spaces,
// the byte order mark.
bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\u00A0' || c == u'\u3000' || c == u'\uFEFF' ||
         (c >= u'\u2000' && c <= u'\u200B') || c == u'\u202F' || c == u'\u205F';
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The units of a path or a URL around a digest: a digest among them is part of it.
bool IsPathUnit(char16_t c) {
  return IsLetterOrDigit(c) || c == u'_' || c == u'.' || c == u'-' || c == u'~' || c == u'%' ||
         c == u'+' || c == u'=' || c == u'?' || c == u'&' || c == u'#' || c == u'/' || c == u'\\';
}

int Base64Value(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c - u'A';
  if (c >= u'a' && c <= u'z') return c - u'a' + 26;
  if (c >= u'0' && c <= u'9') return c - u'0' + 52;
  if (c == u'+') return 62;
  if (c == u'/') return 63;
  return -1;
}

// The integrity strings' names and the bytes of their digests.
struct Base64Name {
  std::u16string_view written;
  std::size_t bytes;
};
constexpr Base64Name kBase64Names[] = {{u"sha256", 32}, {u"sha384", 48}, {u"sha512", 64}};

bool SameInAnyCase(const char16_t* text, std::u16string_view lower) {
  for (std::size_t i = 0; i < lower.size(); ++i) {
    if (Lower(text[i]) != lower[i]) return false;
  }
  return true;
}

bool IsDigestLength(std::size_t digits) {
  return digits % 2 == 0 && digits >= 2 * kFewestDigestBytes && digits <= 2 * kMostDigestBytes;
}

// Pass one: the digests, in the text's order.
class Scanner {
 public:
  Scanner(const char16_t* text, std::size_t length) : m_text(text), m_length(length) {}

  std::vector<DigestInText> Scan() {
    std::size_t at = 0;
    while (at < m_length) {
      if (!IsLetterOrDigit(m_text[at])) {
        ++at;
        continue;
      }
      const std::size_t start = at;
      std::size_t not_hex = 0, first_not_hex = 0;
      for (; at < m_length && IsLetterOrDigit(m_text[at]); ++at) {
        if (HexValue(m_text[at]) < 0 && not_hex++ == 0) first_not_hex = at;
      }
      if (std::size_t end = Base64(start, at); end != 0) {
        at = end;
        continue;
      }
      Run(start, at, not_hex, first_not_hex);
    }
    CloseGroup();
    return std::move(m_found);
  }

 private:
  // A whole run of letters and digits, [start, end), with `not_hex` units that are no
  // hexadecimal digit, the first at `first_not_hex`.
  void Run(std::size_t start, std::size_t end, std::size_t not_hex, std::size_t first_not_hex) {
    const std::size_t length = end - start;
    if (not_hex == 0 && (length == 2 || length == 4 || length == 8)) {
      GroupWord(start, length);
      return;
    }
    CloseGroup();
    std::size_t digits_start = start;
    if (not_hex == 1 && first_not_hex == start + 1 && length > 2 && m_text[start] == u'0' &&
        (m_text[start + 1] == u'x' || m_text[start + 1] == u'X')) {
      digits_start = start + 2;  // "0x" before the digits
    } else if (not_hex > 0) {
      return;
    }
    if (!IsDigestLength(end - digits_start) || InPath(start, end)) return;
    Digits(digits_start, end - digits_start, 2, digits_start, end);
  }

  // Whether the run [start, end) is part of a path or a URL: "/" or "\" in the word around it.
  bool InPath(std::size_t start, std::size_t end) const {
    for (std::size_t i = start; i > 0 && IsPathUnit(m_text[i - 1]); --i) {
      if (m_text[i - 1] == u'/' || m_text[i - 1] == u'\\') return true;
    }
    for (std::size_t i = end; i < m_length && IsPathUnit(m_text[i]); ++i) {
      if (m_text[i] == u'/' || m_text[i] == u'\\') return true;
    }
    return false;
  }

  // An integrity string: the run [start, end) is "sha256", "sha384" or "sha512" as a word of
  // its own, then "-" and the digest's base64 with its padding. Returns where it ends, or 0.
  std::size_t Base64(std::size_t start, std::size_t end) {
    if (end >= m_length || m_text[end] != u'-') return 0;
    if (start > 0 && IsPathUnit(m_text[start - 1])) return 0;
    for (const Base64Name& name : kBase64Names) {
      if (end - start != name.written.size() || !SameInAnyCase(m_text + start, name.written)) {
        continue;
      }
      const std::size_t chars = (name.bytes + 2) / 3 * 4;
      const std::size_t first = end + 1;
      std::size_t last = first;
      while (last < m_length && last - first < chars && Base64Value(m_text[last]) >= 0) ++last;
      const std::size_t padding = (3 - name.bytes % 3) % 3;
      std::size_t padded = last;
      while (padded < m_length && m_text[padded] == u'=' && padded - last < padding) ++padded;
      if (last - first != chars - padding || padded - last != padding) return 0;
      if (padded < m_length && (Base64Value(m_text[padded]) >= 0 || m_text[padded] == u'=')) {
        return 0;
      }
      DigestInText found = {};
      unsigned bits = 0, count = 0;
      for (std::size_t i = first; i < last; ++i) {
        bits = (bits << 6) | static_cast<unsigned>(Base64Value(m_text[i]));
        count += 6;
        if (count >= 8) {
          count -= 8;
          if (found.bytes.size() < name.bytes) {
            found.bytes.push_back(static_cast<unsigned char>(bits >> count));
          }
        }
      }
      if (found.bytes.size() != name.bytes) return 0;
      CloseGroup();
      found.base64 = true;
      found.named_by = start;
      found.digits_start = first;
      found.digits_end = padded;
      m_found.push_back(std::move(found));
      return padded;
    }
    return 0;
  }

  // A word of 2, 4 or 8 hexadecimal digits alone: a group's first, or its next when what
  // separates it from the group's last is the group's separator.
  void GroupWord(std::size_t start, std::size_t digits) {
    if (m_words > 0 && digits == m_wordDigits) {
      const std::u16string_view gap(m_text + m_groupEnd, start - m_groupEnd);
      if (digits == 2) {
        PairWord(start, gap);
        return;
      }
      // Groups of 4 or 8 (gpg --print-md): one or two spaces, or a line end and the blanks
      // that indent the next line.
      if (IsSpaces(gap) || IsWrap(gap)) {
        ++m_words;
        m_groupEnd = start + digits;
        return;
      }
    }
    OpenGroup(start, digits);
  }

  // Pairs: one space, or one colon, as every pair of the group is separated; two spaces once,
  // after the eighth pair (gpg's MD5).
  void PairWord(std::size_t start, std::u16string_view gap) {
    if (gap.size() == 1 && (gap[0] == u' ' || gap[0] == u':')) {
      const char16_t separator = gap[0];
      if (m_separator == 0) m_separator = separator;
      if (separator == m_separator) {
        ++m_words;
        m_groupEnd = start + 2;
        return;
      }
      // Another separator: the last pair ends the group before and begins this one, so that
      // neither loses it ("05 d4:1d:..." after a date, "10:15 d4 1d ..." is 17 spaced pairs).
      const std::size_t last = m_groupEnd - 2;
      CloseGroup();
      m_groupStart = last;
      m_groupEnd = start + 2;
      m_words = 2;
      m_wordDigits = 2;
      m_separator = separator;
      return;
    }
    if (gap == u"  " && m_words == 8 && m_separator != u':' && !m_wide) {
      m_separator = u' ';
      m_wide = true;
      ++m_words;
      m_groupEnd = start + 2;
      return;
    }
    OpenGroup(start, 2);
  }

  static bool IsSpaces(std::u16string_view gap) { return gap == u" " || gap == u"  "; }

  static bool IsWrap(std::u16string_view gap) {
    std::size_t i = 0;
    if (i < gap.size() && gap[i] == u'\r') ++i;
    if (i < gap.size() && gap[i] == u'\n') ++i;
    if (i == 0) return false;
    const std::size_t blanks = i;
    while (i < gap.size() && (gap[i] == u' ' || gap[i] == u'\t')) ++i;
    return i == gap.size() && i > blanks;
  }

  void OpenGroup(std::size_t start, std::size_t digits) {
    CloseGroup();
    m_groupStart = start;
    m_groupEnd = start + digits;
    m_words = 1;
    m_wordDigits = digits;
    m_separator = 0;
    m_wide = false;
  }

  void CloseGroup() {
    const std::size_t digits = m_words * m_wordDigits;
    if (m_words > 1 && IsDigestLength(digits)) {
      DigestInText found = {};
      found.digits_start = m_groupStart;
      found.digits_end = m_groupEnd;
      // The digits in their order, whatever separates them.
      int high = -1;
      for (std::size_t at = m_groupStart; at < m_groupEnd; ++at) {
        const int value = HexValue(m_text[at]);
        if (value < 0) continue;
        if (high < 0) {
          high = value;
        } else {
          found.bytes.push_back(static_cast<unsigned char>(high * 16 + value));
          high = -1;
        }
      }
      m_found.push_back(std::move(found));
    }
    m_words = 0;
  }

  // `count` hexadecimal digits from `first`, written at [start, end) of the text.
  void Digits(std::size_t first, std::size_t count, std::size_t stride, std::size_t start,
              std::size_t end) {
    DigestInText found = {};
    found.bytes.resize(count / 2);
    for (std::size_t pair = 0; pair < count / 2; ++pair) {
      const char16_t* digits = m_text + first + pair * stride;
      found.bytes[pair] =
          static_cast<unsigned char>(HexValue(digits[0]) * 16 + HexValue(digits[1]));
    }
    found.digits_start = start;
    found.digits_end = end;
    m_found.push_back(std::move(found));
  }

  const char16_t* m_text;
  std::size_t m_length;
  std::vector<DigestInText> m_found;
  // The group of separated words under way.
  std::size_t m_words = 0;
  std::size_t m_wordDigits = 0;
  std::size_t m_groupStart = 0;
  std::size_t m_groupEnd = 0;
  char16_t m_separator = 0;
  bool m_wide = false;  // its pairs had gpg's two spaces
};

// The part of the line [start, end) to show beside the digest written at [digits, digits_end).
void ShowPart(const char16_t* text, std::size_t digits, std::size_t digits_end, std::size_t start,
              std::size_t end, DigestInText* found) {
  std::size_t from = start, to = end;
  digits_end = std::min(digits_end, end);
  if (end - start > kShownLineUnits) {
    // As much of the line before the digest as after it, within the line.
    const std::size_t written = std::min(digits_end - digits, kShownLineUnits);
    const std::size_t around = (kShownLineUnits - written) / 2;
    from = std::min(digits - std::min(around, digits - start), end - kShownLineUnits);
    to = from + kShownLineUnits;
    if (from > start && IsLowSurrogate(text[from])) ++from;
    if (to < end && IsHighSurrogate(text[to - 1])) --to;
  }
  found->line_start = from;
  found->line_length = to - from;
  found->cut_before = from > start;
  found->cut_after = to < end;
}

}  // namespace

bool IsLineBreak(char16_t c) {
  return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == u'\u0085' || c == u'\u2028' ||
         c == u'\u2029';
}

bool ParseDigestText(const char* text, Digest* digest) {
  if (std::strlen(text) != 2 + 2 * digest->size() || text[0] != '0' || text[1] != 'x') {
    return false;
  }
  Digest read = {};
  for (std::size_t i = 0; i < read.size(); ++i) {
    const char16_t high = static_cast<unsigned char>(text[2 + 2 * i]);
    const char16_t low = static_cast<unsigned char>(text[3 + 2 * i]);
    // Only the field's own form: uppercase digits.
    if (!IsUpperHex(high) || !IsUpperHex(low)) return false;
    read[i] = static_cast<unsigned char>(HexValue(high) * 16 + HexValue(low));
  }
  *digest = read;
  return true;
}

DigestsInText FindDigestsInText(const char16_t* text, std::size_t length) {
  length = static_cast<std::size_t>(std::find(text, text + length, u'\0') - text);
  DigestsInText found{Scanner(text, length).Scan()};
  // Pass two: each digest's line, where its digits begin.
  std::size_t line_start = 0;
  auto digest = found.digests.begin();
  for (std::size_t at = 0; at <= length && digest != found.digests.end(); ++at) {
    if (at < length && !IsLineBreak(text[at])) continue;
    std::size_t start = line_start, end = at;
    line_start = at + 1;
    while (start < end && IsBlank(text[start])) ++start;
    while (end > start && IsBlank(text[end - 1])) --end;
    for (; digest != found.digests.end() && digest->digits_start < at; ++digest) {
      digest->whole_line_start = start;
      digest->whole_line_end = end;
      ShowPart(text, digest->base64 ? digest->named_by : digest->digits_start, digest->digits_end,
               start, end, &*digest);
    }
  }
  return found;
}
