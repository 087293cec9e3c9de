// What hashfile --check reads, where it differs by platform: lists and listed files opened by
// their names (UTF-8 in a list) and read in large pieces, standard input, and the English texts
// of the errors, as md5sum words them. POSIX half in check_input_posix.cpp, Win32 half in
// check_input_win.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/cstring.h"

// An open file: a descriptor, or a Win32 handle.
using InputFile = std::intptr_t;

// OpenInput's answer for a file that is not a regular file, when only those were asked for.
constexpr int kNotRegular = -1;

// Opens the file named `name` for reading. With `only_regular`, a file that is not a regular
// file on disk (a FIFO, a device, a folder) is neither read nor waited for: kNotRegular, and
// nothing is left open. Returns 0 with `*file` open, or the error's code for ErrorText.
int OpenInput(const char* name, bool only_regular, InputFile* file);
// Standard input, which is never closed.
InputFile StandardInput();
// Reads up to `size` bytes into `buffer`; `*count` is 0 at the end. Returns 0 or the error's
// code.
int ReadInput(InputFile file, void* buffer, std::size_t size, std::size_t* count);
// Closes a file that OpenInput opened.
void CloseInput(InputFile file);

// The English text of the error `code`, as md5sum 9.1 words it in its messages ("No such file
// or directory", "Permission denied", "Is a directory", ...).
const char* ErrorText(int code);
// Whether the error `code` says that there is no such file (--ignore-missing passes it over).
bool IsMissingError(int code);

// The listed `name` as the program writes its text: on Windows in the ANSI code page (the UTF-8
// bytes themselves under the manifest's UTF-8; before Windows 10 version 1903, a character
// that the code page cannot hold as "?"); on POSIX the bytes.
CString ListNameForOutput(const char* name);
