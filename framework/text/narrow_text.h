// The characters of narrow text, for the code that counts or cuts it. Windows hands narrow text
// in its ANSI code page: UTF-8 under the programs' manifest, but where Windows ignores that
// entry the system's own, which in Japanese, Chinese and Korean is a double-byte code page (a
// character of one or two bytes, whose second byte may look like ASCII). Elsewhere it is UTF-8.
#pragma once

#include <cstddef>

// The code page number of UTF-8, as Windows numbers it.
constexpr unsigned kUtf8CodePage = 65001;

// The code page of the program's narrow text: the ANSI code page on Windows, UTF-8 elsewhere.
unsigned NarrowCodePage();

// The bytes of the character that begins at `text`, of the `left` bytes there (at least 1), in
// `code_page`: a valid UTF-8 sequence in UTF-8, a lead byte and the byte after it in a
// double-byte code page (932, 936, 949, 950); otherwise 1, a single-byte code page's character
// or a byte that begins no valid character.
std::size_t CharacterLength(const char* text, std::size_t left, unsigned code_page);

// Where the character that holds byte `at` of the first `length` bytes of `text` begins in
// `code_page` (`at` itself when a character begins there, and `length` for `at` >= `length`).
// Double-byte text can only be read from its start, so this walks from there.
std::size_t CharacterStart(const char* text, std::size_t length, std::size_t at,
                           unsigned code_page);

// The same, moved forward: where the first character at or after byte `at` begins.
std::size_t NextCharacterStart(const char* text, std::size_t length, std::size_t at,
                               unsigned code_page);
