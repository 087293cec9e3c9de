// Digests in text: the field's own digest text read back, and the digests that copied text holds
// (as people copy them: with labels, names and sizes around, in either case, from whole lists).
#pragma once

#include <cstddef>
#include <vector>

#include "filedigest/file_digest.h"

// Reads text that FormatDigestText writes ("0x" and 32 uppercase hexadecimal digits, nothing
// more) into `digest`; false, leaving it alone, for any other text.
bool ParseDigestText(const char* text, Digest* digest);

// The most UTF-16 units of a line that a report shows.
constexpr std::size_t kShownLineUnits = 200;

// The lengths of digest found in text, in bytes: from 8 (16 digits) to 64 (128 digits).
constexpr std::size_t kFewestDigestBytes = 8;
constexpr std::size_t kMostDigestBytes = 64;

// One digest written in text: its bytes, where its digits are, and its line.
struct DigestInText {
  std::vector<unsigned char> bytes;
  std::size_t digits_start;  // units [digits_start, digits_end) of the text: its digits, with
  std::size_t digits_end;    // their separators, without "0x" (base64: its characters)
  // Base64 after a name that gives it ("sha512-..." as npm and HTML write integrity): the
  // algorithm is that name's, `named_by` its units [named_by, digits_start - 1).
  bool base64;
  std::size_t named_by;
  // Units [whole_line_start, whole_line_end): the whole line where its digits begin, where the
  // name of its algorithm may be written.
  std::size_t whole_line_start;
  std::size_t whole_line_end;
  // Units [line_start, line_start + line_length): the part of the line to show beside it,
  // without blanks at either end; of a longer line, the kShownLineUnits around the digest, cut
  // between characters (never inside a surrogate pair).
  std::size_t line_start;
  std::size_t line_length;
  bool cut_before;  // the line goes on before the part shown
  bool cut_after;   // and after it
};

struct DigestsInText {
  std::vector<DigestInText> digests;  // in the text's order
};

// The digests in the first `length` UTF-16 units of `text`, up to its first NUL, in one pass. A
// digest is an even number of hexadecimal digits (kFewestDigestBytes to kMostDigestBytes bytes)
// in either case, with or without "0x" or "0X" before them, that are not part of a longer run of
// ASCII letters and digits nor of a path or a URL; or pairs of such digits separated by single
// spaces (certutil's form) or by colons, the group being no longer (where the separator
// changes, the pair between belongs to the groups on both sides); or groups of 4 or 8 digits
// separated by one or two spaces, going on over the next lines where those begin with blanks
// (gpg --print-md); or base64 after "sha256-", "sha384-", "sha512-". All else is ignored: labels,
// names, sizes, line ends of any kind, a byte order mark.
DigestsInText FindDigestsInText(const char16_t* text, std::size_t length);

// Whether `c` ends a line: LF, CR, vertical tab, form feed, next line, the Unicode line and
// paragraph separators.
bool IsLineBreak(char16_t c);
