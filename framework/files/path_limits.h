// How long a path may be. Windows counts its path limit in UTF-16 code units, whatever the
// narrow code page, so the narrow paths here are measured the same way, in the code page that
// they are in: a Cyrillic or CJK name gets as far as a Latin one.
#pragma once

#include <cstddef>

// A path of this many UTF-16 code units or more is never opened.
constexpr std::size_t kMaxPath = 260;

// Bytes that hold any path under kMaxPath, with its terminator: a code unit takes at most three
// bytes in UTF-8 (a character outside the Basic Multilingual Plane takes four for two units) and
// at most two in a double-byte code page.
constexpr std::size_t kMaxPathBytes = 3 * kMaxPath;
static_assert(kMaxPathBytes >= 3 * (kMaxPath - 1) + 1);

// The UTF-16 code units of the first `length` bytes of a text in `code_page` (see
// narrow_text.h): one for each character, two for a four-byte UTF-8 one. A byte that begins no
// valid character counts as one unit.
std::size_t Utf16Length(const char* text, std::size_t length, unsigned code_page);

// The same for the first `length` bytes of a text in the program's narrow code page.
std::size_t Utf16Length(const char* text, std::size_t length);

// The same for a NUL-terminated text in the program's narrow code page.
std::size_t Utf16Length(const char* text);
