// The rules of a digest in text, applied in one pass over the text.
#include "filedigest/digest_text.h"

#include <algorithm>
#include <cstring>

namespace {

// The digit's value, or -1 for a unit that is no hexadecimal digit.
int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool IsUpperHex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); }

// The units that make runs: a digest glued to any of them is part of a longer word.
bool IsLetterOrDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// LF, CR (CR LF ends one line and an empty one), vertical tab, form feed, next line and the
// Unicode line and paragraph separators.
bool IsLineBreak(char16_t c) {
  return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == u'\u0085' || c == u'\u2028' ||
         c == u'\u2029';
}

// What is trimmed from the ends of a line shown: spaces, tabs, no-break and ideographic spaces,
// the byte order mark.
bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\u00A0' || c == u'\u3000' || c == u'\uFEFF' ||
         (c >= u'\u2000' && c <= u'\u200B') || c == u'\u202F' || c == u'\u205F';
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

constexpr std::size_t kMd5Digits = 32;
constexpr std::size_t kMd5Pairs = 16;
// The digits of the other digests that people copy: SHA-1, SHA-224, SHA-256, SHA-384, SHA-512.
constexpr std::size_t kOtherDigits[] = {40, 56, 64, 96, 128};

bool IsOtherDigestLength(std::size_t digits) {
  return std::find(std::begin(kOtherDigits), std::end(kOtherDigits), digits) !=
         std::end(kOtherDigits);
}

// One pass over the text: runs of letters and digits, groups of separated pairs, lines.
class Scanner {
 public:
  Scanner(const char16_t* text, std::size_t length) : m_text(text), m_length(length) {}

  DigestsInText Scan() {
    std::size_t at = 0;
    while (at < m_length) {
      if (IsLetterOrDigit(m_text[at])) {
        const std::size_t start = at;
        std::size_t not_hex = 0, first_not_hex = 0;
        for (; at < m_length && IsLetterOrDigit(m_text[at]); ++at) {
          if (HexValue(m_text[at]) < 0 && not_hex++ == 0) first_not_hex = at;
        }
        Run(start, at, not_hex, first_not_hex);
        continue;
      }
      if (IsLineBreak(m_text[at])) EndLine(at);
      ++at;
    }
    EndLine(m_length);
    if (m_found.digests.empty()) m_found.other_digits = static_cast<int>(m_other);
    return std::move(m_found);
  }

 private:
  // A whole run of letters and digits, [start, end), with `not_hex` units that are no
  // hexadecimal digit, the first at `first_not_hex`.
  void Run(std::size_t start, std::size_t end, std::size_t not_hex, std::size_t first_not_hex) {
    const std::size_t length = end - start;
    if (length == 2 && not_hex == 0) {
      Pair(start);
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
    Digits(digits_start, end - digits_start, 2, start, end);
  }

  // Two hexadecimal digits alone: a group's first pair, or its next when one space or one
  // colon separates it from the group's last, as every pair of the group is separated.
  void Pair(std::size_t start) {
    if (m_pairs > 0 && start == m_groupEnd + 1) {
      const char16_t separator = m_text[m_groupEnd];
      if (separator == u' ' || separator == u':') {
        if (m_separator == 0) m_separator = separator;
        if (separator == m_separator) {
          ++m_pairs;
          m_groupEnd = start + 2;
          return;
        }
        // Another separator: the last pair ends the group before and begins this one, so that
        // neither loses it ("05 d4:1d:..." after a date, "10:15 d4 1d ..." is 17 spaced pairs).
        const std::size_t last = m_groupEnd - 2;
        CloseGroup();
        m_groupStart = last;
        m_groupEnd = start + 2;
        m_pairs = 2;
        m_separator = separator;
        return;
      }
    }
    CloseGroup();
    m_groupStart = start;
    m_groupEnd = start + 2;
    m_pairs = 1;
    m_separator = 0;
  }

  void CloseGroup() {
    if (m_pairs > 1) Digits(m_groupStart, m_pairs * 2, 3, m_groupStart, m_groupEnd);
    m_pairs = 0;
  }

  // `count` hexadecimal digits whose pairs begin every `stride` units from `first`, written at
  // [start, end) of the text.
  void Digits(std::size_t first, std::size_t count, std::size_t stride, std::size_t start,
              std::size_t end) {
    if (count != kMd5Digits) {
      if (!IsOtherDigestLength(count)) return;
      m_other = std::max(m_other, count);
      LongDigestInText found = {};
      found.bytes.resize(count / 2);
      for (std::size_t pair = 0; pair < count / 2; ++pair)
        found.bytes[pair] = Byte(first, pair, stride);
      found.digits_start = start;
      found.digits_end = end;
      m_found.long_digests.push_back(std::move(found));
      m_inLine.push_back({{start, end}, true});
      return;
    }
    DigestInText found = {};
    for (std::size_t pair = 0; pair < kMd5Pairs; ++pair)
      found.digest[pair] = Byte(first, pair, stride);
    m_found.digests.push_back(found);
    m_inLine.push_back({{start, end}, false});
  }

  unsigned char Byte(std::size_t first, std::size_t pair, std::size_t stride) const {
    const char16_t* digits = m_text + first + pair * stride;
    return static_cast<unsigned char>(HexValue(digits[0]) * 16 + HexValue(digits[1]));
  }

  // The line that began at m_lineStart ends at `end`: its digests get the part of it to show.
  void EndLine(std::size_t end) {
    CloseGroup();
    std::size_t start = m_lineStart;
    m_lineStart = end + 1;
    if (m_inLine.empty()) return;
    while (start < end && IsBlank(m_text[start])) ++start;
    while (end > start && IsBlank(m_text[end - 1])) --end;
    std::size_t md5 = m_found.digests.size(), other = m_found.long_digests.size();
    for (const InLine& in_line : m_inLine) (in_line.is_long ? other : md5) -= 1;
    for (const InLine& in_line : m_inLine) {
      if (in_line.is_long) {
        LongDigestInText& found = m_found.long_digests[other++];
        found.whole_line_start = start;
        found.whole_line_end = end;
        ShowPart(in_line.digest, start, end, &found);
      } else {
        ShowPart(in_line.digest, start, end, &m_found.digests[md5++]);
      }
    }
    m_inLine.clear();
  }

  struct Span {
    std::size_t start;
    std::size_t end;
  };

  // The part of the line [start, end) to show beside the digest written at `digest`.
  template <typename Found>
  void ShowPart(Span digest, std::size_t start, std::size_t end, Found* found) const {
    std::size_t from = start, to = end;
    if (end - start > kShownLineUnits) {
      // As much of the line before the digest as after it, within the line.
      const std::size_t around = (kShownLineUnits - (digest.end - digest.start)) / 2;
      from = std::min(digest.start - std::min(around, digest.start - start), end - kShownLineUnits);
      to = from + kShownLineUnits;
      if (from > start && IsLowSurrogate(m_text[from])) ++from;
      if (to < end && IsHighSurrogate(m_text[to - 1])) --to;
    }
    found->line_start = from;
    found->line_length = to - from;
    found->cut_before = from > start;
    found->cut_after = to < end;
  }

  struct InLine {
    Span digest;
    bool is_long;  // of long_digests, else of digests
  };

  const char16_t* m_text;
  std::size_t m_length;
  DigestsInText m_found;
  std::size_t m_other = 0;
  std::size_t m_lineStart = 0;
  std::vector<InLine> m_inLine;  // where the digests of the current line are written
  // The group of separated pairs under way.
  std::size_t m_pairs = 0;
  std::size_t m_groupStart = 0;
  std::size_t m_groupEnd = 0;
  char16_t m_separator = 0;
};

}  // namespace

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
  return Scanner(text, length).Scan();
}

PastedDigestVerdict ComparePastedDigests(const Digest* field, const DigestsInText& found) {
  PastedDigestVerdict verdict = {PastedDigestResult::kNothing, 0, 0, 0};
  const std::vector<DigestInText>& digests = found.digests;
  if (digests.empty()) {
    if (found.other_digits > 0) {
      verdict.result = PastedDigestResult::kNotMd5;
      verdict.other_digits = found.other_digits;
    }
    return verdict;
  }
  if (field == nullptr) {
    verdict.result = PastedDigestResult::kNoFileYet;
    return verdict;
  }
  for (std::size_t i = 0; i < digests.size(); ++i) {
    if (digests[i].digest == *field) {
      verdict.result = PastedDigestResult::kMatch;
      verdict.index = i;
      return verdict;
    }
  }
  std::vector<Digest> different;
  different.reserve(digests.size());
  for (const DigestInText& d : digests) different.push_back(d.digest);
  std::sort(different.begin(), different.end());
  verdict.different =
      static_cast<std::size_t>(std::unique(different.begin(), different.end()) - different.begin());
  verdict.result =
      verdict.different == 1 ? PastedDigestResult::kDiffers : PastedDigestResult::kMatchesNone;
  return verdict;
}
