// A path that comes from the system in UTF-16 (a drop, the command line), made narrow for the
// framework's files.
#pragma once

#include <cstddef>

#include "framework/text/cstring.h"

// The first `length` code units of `wide` in the ANSI code page, to be opened. Where the code
// page cannot hold a character exactly (Windows that ignores the manifest's UTF-8), raises the
// invalid-path file error naming the path as the code page shows it ("?" for that character):
// no stand-in is ever opened, since it could name another file. Raises the memory error when
// there is no room for the narrow form.
CString NarrowPathFromWide(const wchar_t* wide, std::size_t length);
