// The platform half of CFile, one definition in file_posix.cpp and one in file_win.cpp.
// CFile itself (file.cpp) holds everything that does not depend on the platform.
#pragma once

#include <cstddef>

#include "framework/file.h"

namespace file_os {

// Paths of this many bytes or more are never opened.
constexpr std::size_t kMaxPath = 260;

// The full form of `path` into `full` (kMaxPath bytes): the absolute path against the
// current folder, as the platform shows it. False when it cannot be made or would need
// kMaxPath bytes or more.
bool MakeFullPath(const char* path, char* full);

// Opens an existing file for reading, letting others read but not write where the platform
// can say so. Returns 0 and the handle, or the OS error code.
long OpenExisting(const char* path, CFile::Handle* handle);

// The default read and close calls behind the CFileOsCalls seam.
long Read(CFile::Handle handle, void* buffer, unsigned count, unsigned* delivered);
long Close(CFile::Handle handle);

}  // namespace file_os
