// What hashfile --check reads that differs by platform: standard input, the path of a file
// named in a list, and the errors that say that a file does not exist. POSIX half in
// check_input_posix.cpp, Win32 half in check_input_win.cpp.
#pragma once

#include "framework/cstring.h"
#include "framework/exceptions.h"

// Reads up to `count` bytes of standard input into `buffer`; returns how many, 0 at its end.
// Raises CFileException, naming "standard input", when the read fails.
unsigned ReadStandardInput(void* buffer, unsigned count);

// The path that opens the file named `name` in a list: the list's bytes, UTF-8 whatever the
// code page, relative to the current folder. On POSIX the bytes themselves; on Windows the
// name as the same name on the command line would reach the file ("/" and "\" both
// separate). Raises the invalid-path file error for a name that is not UTF-8 or that the code
// page cannot hold, naming it as the code page shows it.
CString PathFromListName(const char* name);

// The listed `name` as the program writes its text: on Windows in the ANSI code page (the UTF-8
// bytes themselves under the manifest's UTF-8; before Windows 10 version 1903, a character
// that the code page cannot hold as "?"), as the reports name files; on POSIX the bytes.
CString ListNameForOutput(const char* name);

// Whether `error` says that there is no such file: on Windows also where a folder on its path
// does not exist, which the system tells apart (and which the kernel of POSIX does not).
bool IsNoSuchFile(const CFileException& error);
