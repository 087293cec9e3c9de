// A file name in a message, quoted for a POSIX shell where it needs it, as md5sum 9.1 quotes
// the names in its messages under a UTF-8 locale: `a b` is 'a b', `it's` is "it's", a byte
// that does not print is $'\n' or $'\377'.
#pragma once

#include <cstdint>

#include "framework/text/cstring.h"

// `name` as it is when it holds only characters that a shell takes literally, quoted otherwise.
// Raises CMemoryException when the text cannot be allocated.
CString QuotedName(const char* name);

// `text` between curly quotes as coreutils' quote() writes an argument in its messages under a
// UTF-8 locale: "\" doubled, a control as \t or \n, any other byte that does not print in
// octal (\033, \377). Raises CMemoryException when the text cannot be allocated.
CString LocaleQuoted(const char* text);

// Whether the code point `code` prints, as glibc's C.UTF-8 locale says (printable_ranges.inc).
bool IsPrintableCodePoint(std::uint32_t code);
