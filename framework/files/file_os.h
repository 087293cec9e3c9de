// The platform half of CFile, one definition in file_posix.cpp and one in file_win.cpp.
// CFile itself (file.cpp) holds everything that does not depend on the platform.
#pragma once

#include "framework/files/file.h"
#include "framework/files/path_limits.h"

namespace file_os {

// A path made ready to open.
struct FullPath {
  // The absolute form of the path as the platform shows it: the name that errors carry.
  char name[kMaxPathBytes];
  // Set when the path as given would reach a device (Windows' classic device names such as
  // NUL or COM1, with any extension, and the console's CONIN$ and CONOUT$) rather than the file of
  // that name in its folder, which is then opened by `name`, bypassing device names. That name is
  // the one Windows reads, without trailing dots and spaces; with a colon ("nul:") it names no
  // file.
  bool bypass_device = false;
};

// Makes the full form of `path`, the name of the file that `path` opens. On Windows, the full
// path as Windows makes it ("." and ".." resolved as text, trailing dots and spaces dropped),
// except that a "\\?\" or "\??\" path, opened as written, is its own full form. On POSIX, where the
// kernel resolves the path, the current folder, "/" and the path as given, nothing resolved.
// False when it cannot be made or would be kMaxPath UTF-16 code units or more.
bool MakeFullPath(const char* path, FullPath* full);

#ifdef _WIN32
// Whether CreateFileW would open the console for `path`: its last component, as Windows reads
// it (trailing dots and spaces dropped), is "CONIN$" or "CONOUT$" in any case. GetFullPathNameW
// need not take these for devices, so they are looked for by name.
bool NamesTheConsole(const wchar_t* path);
#endif

// Opens the existing file that `path`, whose full form is `full`, names, by the name that the OS
// call takes for it, through `open` (see CFileOsCalls). Returns 0 and the handle, or the OS error
// code.
long OpenExisting(const char* path, const FullPath& full,
                  long (*open)(const CFile::OsChar* name, CFile::Handle* handle),
                  CFile::Handle* handle);

// The default open, read and close calls behind the CFileOsCalls seam.
long Open(const CFile::OsChar* name, CFile::Handle* handle);
long Read(CFile::Handle handle, void* buffer, unsigned count, unsigned* delivered);
long Close(CFile::Handle handle);

}  // namespace file_os
