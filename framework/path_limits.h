// How long a path may be. Windows counts its path limit in UTF-16 code units, whatever the
// narrow code page, so the narrow (UTF-8) paths here are measured the same way: a Cyrillic or
// CJK name gets as far as a Latin one.
#pragma once

#include <cstddef>

// A path of this many UTF-16 code units or more is never opened.
constexpr std::size_t kMaxPath = 260;

// Bytes that hold any path under kMaxPath in UTF-8, with its terminator: a code unit takes at
// most three bytes (a character outside the Basic Multilingual Plane takes four for two units).
constexpr std::size_t kMaxPathBytes = 3 * kMaxPath;
static_assert(kMaxPathBytes >= 3 * (kMaxPath - 1) + 1);

// The UTF-16 code units of the first `length` bytes of a UTF-8 text. A byte that does not
// belong to a valid UTF-8 sequence counts as one unit.
std::size_t Utf16Length(const char* text, std::size_t length);

// The same for a NUL-terminated text.
std::size_t Utf16Length(const char* text);
