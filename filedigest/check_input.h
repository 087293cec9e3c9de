// What hashfile --check reads that differs by platform: standard input, and the path of a
// file named in a list. POSIX half in check_input_posix.cpp, Win32 half in check_input_win.cpp.
#pragma once

#include "framework/cstring.h"

// Reads up to `count` bytes of standard input into `buffer`; returns how many, 0 at its end.
// Raises CFileException, naming "standard input", when the read fails.
unsigned ReadStandardInput(void* buffer, unsigned count);

// The path that opens the file named `name` in a list: the list's bytes, UTF-8 whatever the
// code page, relative to the current folder. On POSIX the bytes themselves; on Windows the
// name as the same name on the command line would reach the file ("/" and "\" both
// separate). Raises the invalid-path file error for a name that is not UTF-8 or that the code
// page cannot hold, naming it as the code page shows it.
CString PathFromListName(const char* name);
