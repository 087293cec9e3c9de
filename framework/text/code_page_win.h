// Conversions between the program's narrow strings (the ANSI code page: UTF-8 under the
// program's manifest, but the system's own, such as 1252 or 1251, where Windows ignores that
// entry) and UTF-16, for the calls that the framework makes in their wide form. None of them
// changes a text silently: what the code page cannot hold fails the conversion.
#pragma once

#include <windows.h>

#include <cstddef>

// Writes `narrow` as UTF-16 with its terminator into `wide` (room for `units` code units).
// False when it does not fit or is not valid in `code_page` (CP_ACP: the ANSI code page).
bool WideFromNarrow(const char* narrow, wchar_t* wide, std::size_t units, UINT code_page = CP_ACP);

// Writes the first `length` code units of `wide` in `code_page` (CP_ACP: the ANSI code page),
// with a terminator, into `narrow` (room for `bytes` bytes). False when it does not fit or when
// the code page cannot hold a character exactly (no look-alike stands in for it: "Ā" is not
// "A"), or, for UTF-8, when `wide` holds a lone surrogate.
bool NarrowFromWide(const wchar_t* wide, std::size_t length, char* narrow, std::size_t bytes,
                    UINT code_page = CP_ACP);

// The narrow form of the first `length` code units of `wide` for a report only: a character
// that the code page cannot hold becomes its default character ("?"), never a look-alike, so
// the text names no other file. Cut short (never inside a character) when it does not fit;
// nothing is written when `bytes` is 0.
void LossyNarrowFromWide(const wchar_t* wide, std::size_t length, char* narrow, std::size_t bytes,
                         UINT code_page = CP_ACP);
