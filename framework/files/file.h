// CFile: an existing file opened by path for reading, read synchronously. Every failure after
// the open raises a CFileException that carries the stored name (the full path). The Win32 half
// is file_win.cpp, the POSIX half file_posix.cpp; what a file is opened with is said there, at
// the one call that opens it (file_os::Open).
#pragma once

#include <cstdint>

#include "framework/text/cstring.h"
#include "framework/text/exceptions.h"

class CFile {
 public:
#ifdef _WIN32
  using Handle = void*;    // a Win32 HANDLE
  using OsChar = wchar_t;  // a character of the names that CreateFileW takes
#else
  using Handle = int;   // a file descriptor
  using OsChar = char;  // a byte of the names that open() takes
#endif
  static const Handle hFileNull;  // no file held

  CFile();  // no handle, empty stored name
  // Release: closes the file if a handle is still held. A failing close here is dropped: it
  // must not replace an error already on its way out, nor end the program.
  ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Opens the existing file `path` through file_os::Open. The stored name becomes the full path: on
  // Windows as Windows makes it (a "\\?\" or "\??\" path as written), on POSIX the current folder,
  // "/" and the path as given, which the kernel resolves itself (see file_os.h). On failure returns
  // false and, when `error` is given, fills it in: the cause for the OS error, that error code,
  // and the stored full path. An empty path, one of kMaxPath UTF-16 code units or more, or one
  // whose full form cannot be made fails as FileErrorCause::BadPath with the path as given,
  // before the file system is consulted. A file still held from an earlier Open is closed
  // first.
  bool Open(const char* path, CFileException* error = nullptr);

  // One OS read of up to `count` bytes; returns the count delivered, 0 at the end of the file.
  unsigned Read(void* buffer, unsigned count);

  // Closes the handle, if any, and resets the object; raises when the OS reports failure.
  void Close();

 private:
  Handle m_hFile;
  CString m_strFileName;
};

// Test seam at the OS-call boundary: the open, read and close calls that CFile makes. Tests
// swap them to produce failures the platform cannot produce on demand (a read failing mid-file,
// a failing close), or to see the name that reaches the OS where the platform cannot show what
// the OS would do with it. Each returns 0 on success, else the OS error code (Win32 or errno).
struct CFileOsCalls {
  long (*read)(CFile::Handle handle, void* buffer, unsigned count, unsigned* delivered);
  long (*close)(CFile::Handle handle);
  // Opens the existing file `name`, exactly as the OS call takes it (CreateFileW's name, or
  // open()'s), as file_os::Open does.
  long (*open)(const CFile::OsChar* name, CFile::Handle* handle) = nullptr;
};
// Installs `calls` and returns the previous ones. A null member, as for the allocator seam,
// means the platform's own call, so {} restores the defaults.
CFileOsCalls SetCFileOsCalls(CFileOsCalls calls);
