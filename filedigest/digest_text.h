// Digests in text: the field's own digest text read back, the MD5 digests that copied text holds
// (as people copy them: with labels, names and sizes around, in either case, from whole lists),
// and what the field's digest makes of them.
#pragma once

#include <cstddef>
#include <vector>

#include "filedigest/file_digest.h"

// Reads text that FormatDigestText writes ("0x" and 32 uppercase hexadecimal digits, nothing
// more) into `digest`; false, leaving it alone, for any other text.
bool ParseDigestText(const char* text, Digest* digest);

// The most UTF-16 units of a line that a report shows.
constexpr std::size_t kShownLineUnits = 200;

// One MD5 digest found in text, and the part of its line to show beside it.
struct DigestInText {
  Digest digest;
  // Units [line_start, line_start + line_length) of the text: the line that holds the digest,
  // without blanks at either end; of a longer line, the kShownLineUnits around the digest,
  // cut between characters (never inside a surrogate pair).
  std::size_t line_start;
  std::size_t line_length;
  bool cut_before;  // the line goes on before the part shown
  bool cut_after;   // and after it
};

// A digest of another common length found in text: the bytes that its digits write, where they
// are written, and its line.
struct LongDigestInText {
  std::vector<unsigned char> bytes;  // 20, 28, 32, 48 or 64
  std::size_t digits_start;          // units [digits_start, digits_end) of the text: its digits
  std::size_t digits_end;            // (with their separators, without "0x")
  std::size_t whole_line_start;      // units [whole_line_start, whole_line_end): its whole line,
  std::size_t whole_line_end;        // where the name of its algorithm may be written
  // The part of the line to show, as DigestInText's.
  std::size_t line_start;
  std::size_t line_length;
  bool cut_before;
  bool cut_after;
};

struct DigestsInText {
  std::vector<DigestInText> digests;  // every MD5 digest of the text, in its order
  // Every digest of 40, 56, 64, 96 or 128 digits, in the text's order, by the same rules.
  std::vector<LongDigestInText> long_digests;
  // When there is none: the hexadecimal digits of the longest other common digest in the text
  // (40, 56, 64, 96 or 128), else 0.
  int other_digits = 0;
};

// The MD5 digests in the first `length` UTF-16 units of `text`, up to its first NUL, in one pass.
// A digest is 32 hexadecimal digits in either case, with or without "0x" or "0X" before them,
// that are not part of a longer run of ASCII letters and digits; or 16 pairs of such digits
// separated by single spaces (certutil's form) or by colons, the group being no longer (where the
// separator changes, the pair between belongs to the groups on both sides). All else is ignored:
// labels, names, sizes, line ends of any kind, a byte order mark.
DigestsInText FindDigestsInText(const char16_t* text, std::size_t length);

// What the field's digest makes of the digests found in a text, for the box to show.
enum class PastedDigestResult {
  kNothing,      // no digest in the text: no box
  kNotMd5,       // another common digest, no MD5: `other_digits` says how long
  kNoFileYet,    // digests, but the field shows none yet
  kMatch,        // digest `index` is the field's
  kDiffers,      // the text holds one digest (once or more often), digest `index`, another one
  kMatchesNone,  // `different` digests, none of them the field's
};

struct PastedDigestVerdict {
  PastedDigestResult result;
  std::size_t index;      // kMatch, kDiffers: the digest of `found` to show
  std::size_t different;  // kMatchesNone: how many different digests the text holds
  int other_digits;       // kNotMd5
};

// Compares the field's digest (null while the field shows none) with the digests `found`.
PastedDigestVerdict ComparePastedDigests(const Digest* field, const DigestsInText& found);
