// One line of a digest list, read as md5sum --check reads it: "<32 hex digits>  <name>" (text
// form), "<32 hex digits> *<name>" (binary form), "<32 hex digits> <name>" (the reversed form
// of BSD's md5 -r), and "MD5 (<name>) = <32 hex digits>" (the tagged form of BSD tools and
// md5sum --tag). A line that starts with "\" holds its name escaped ("\\", "\n", "\r").
#pragma once

#include <cstddef>

#include "filedigest/file_digest.h"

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
  Digest digest;
  const char* name;  // inside the line, NUL-terminated
};

// Reads the `length` bytes of `line` (without its "\n"; line[length] must be writable, and is
// overwritten with a terminator). The line is changed in place: `entry->name` points into it.
CheckLineKind ParseCheckLine(char* line, std::size_t length, CheckLineForms* forms,
                             CheckEntry* entry);
