// Conversions between the program's narrow strings (the ANSI code page: UTF-8 under the
// program's manifest) and UTF-16, for the calls that the framework makes in their wide form.
#pragma once

#include <cstddef>

// Writes `narrow` as UTF-16 with its terminator into `wide` (room for `units` code units).
// False when it does not fit or cannot be converted.
bool WideFromNarrow(const char* narrow, wchar_t* wide, std::size_t units);

// Writes the first `length` code units of `wide` in the narrow code page, with a terminator,
// into `narrow` (room for `bytes` bytes). False when it does not fit or cannot be converted.
bool NarrowFromWide(const wchar_t* wide, std::size_t length, char* narrow, std::size_t bytes);
