// One line of a sum file, read as the algorithm's coreutils program (md5sum, sha256sum, b2sum,
// ...) reads it with --check: "<hex digits>  <name>" (text form), "<hex digits> *<name>" (binary
// form), "<hex digits> <name>" (the reversed form of BSD's tools) and "<TAG> (<name>) = <hex
// digits>" (the tagged form of BSD tools and --tag, "MD5", "SHA256", "BLAKE2b-256"). A line that
// starts with "\" holds its name escaped ("\\", "\n", "\r").
#pragma once

#include <cstddef>

#include "hashfile/sum_digest.h"

// What a line of a list is.
enum class CheckLineKind {
  kSkipped,   // a comment ("#" first) or an empty line: not counted
  kImproper,  // improperly formatted
  kEntry,     // a digest and the name of the file it belongs to
};

// The forms seen so far in one run, across its lists: the reversed form and the text form
// cannot mix (a name may start with a space or "*"), and the first line of either decides.
struct CheckLineForms {
  int reversed = -1;  // -1 undecided, 0 text and binary forms, 1 the reversed form
};

// A line's digest and the name that it gives, without escapes.
struct CheckEntry {
  SumDigest digest;  // its size is the line's: the algorithm's, or for BLAKE2b the line's own
  const char* name;  // inside the line, NUL-terminated
};

// Reads the `length` bytes of `line` (without its "\n"; line[length] must be writable, and is
// overwritten with a terminator) as a line of `algorithm`'s sum files: its tag, and its digest's
// length, fixed or (for an algorithm of many lengths) the line's own as b2sum reads it. The line
// is changed in place: `entry->name` points into it.
CheckLineKind ParseCheckLine(char* line, std::size_t length, const DigestAlgorithm& algorithm,
                             CheckLineForms* forms, CheckEntry* entry);
