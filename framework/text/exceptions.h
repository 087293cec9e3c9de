// The framework's exceptions. Errors are raised as heap objects (AfxThrowFileException and its
// kind) and caught as `CException*`; whoever catches one calls Delete(). Out of memory is the
// exception: one CMemoryException lives for the whole run and Delete() leaves it alone.
#pragma once

#include "framework/text/cstring.h"
#include "framework/text/text_buffers.h"

class CException {
 public:
  virtual ~CException() = default;

  // Frees a heap-raised exception; does nothing for the shared out-of-memory instance.
  void Delete();

  // Writes the error's own text into `buffer` (at most size - 1 bytes and a terminator) and
  // returns true, or returns false when the error has no text of its own.
  virtual bool GetErrorMessage(char* buffer, unsigned size) const;

#ifdef _WIN32
  // Shows the error's own text, or text `fallback_id` when it has none, in a message box of
  // style `type` (through AfxMessageBox) and returns the button that dismissed it.
  int ReportError(unsigned type, unsigned fallback_id);
#endif

 protected:
  explicit CException(bool auto_delete = true) : m_bAutoDelete(auto_delete) {}

 private:
  bool m_bAutoDelete;
};

// An error whose text is one fixed framework string, loaded into a buffer of its own
// (no heap) the first time it is asked for.
class CSimpleException : public CException {
 public:
  bool GetErrorMessage(char* buffer, unsigned size) const override;

 protected:
  CSimpleException(unsigned text_id, bool auto_delete);

 private:
  unsigned m_nTextId;
  mutable bool m_bLoaded = false;
  mutable bool m_bHasText = false;
  mutable char m_szMessage[kErrorTextBytes] = {};
};

class CMemoryException : public CSimpleException {
 public:
  CMemoryException();  // the one instance: see AfxThrowMemoryException
};

class CNotSupportedException : public CSimpleException {
 public:
  CNotSupportedException();
};

// Raises the run's one CMemoryException. Every allocation that fails in the framework ends
// here, never in std::bad_alloc.
[[noreturn]] void AfxThrowMemoryException();
// Raises a new CNotSupportedException, or the CMemoryException when there is no room for it.
[[noreturn]] void AfxThrowNotSupportedException();

enum class FileErrorCause : int {
  None = 0,
  Generic = 1,
  NotFound = 2,
  BadPath = 3,
  TooManyOpenFiles = 4,
  AccessDenied = 5,
  InvalidHandle = 6,
  RemoveCurrentDir = 7,
  DirectoryFull = 8,
  BadSeek = 9,
  HardwareIo = 10,
  SharingViolation = 11,
  LockViolation = 12,
  DiskFull = 13,
  EndOfFile = 14,
};

class CFileException : public CException {
 public:
  CFileException(FileErrorCause cause, long os_error, const char* file_name);

  // The text of the file error: the template for the cause, every "%1" replaced verbatim by
  // the file name (when it is empty, the text that UnnamedFileTextId names), in at most
  // size - 1 bytes. When the whole text would not fit, the name is shortened in its middle
  // ("start...end") so that the template's own words show whole; a buffer too small even for
  // those gets the text's first bytes. No UTF-8 character is ever split. True unless the template
  // cannot be loaded.
  bool GetErrorMessage(char* buffer, unsigned size) const override;

  // Raises a file error for an OS error code of this platform (Win32 last-error values on
  // Windows, errno values elsewhere) and a file name. A code of 0 raises nothing.
  static void ThrowOsError(long os_error, const char* file_name);

  // The text that stands for a file without a name in template `templ`: IDS_UNNAMED_FILE_START
  // where "%1" begins it, the start of a sentence (capitalised in most languages), and
  // IDS_UNNAMED_FILE elsewhere.
  static unsigned UnnamedFileTextId(const char* templ);

  // The cause for an OS error code of this platform.
  static FileErrorCause OsErrorToCause(long os_error);
  // The cause for a Win32 error code: 79 codes have their own, every other code is Generic.
  static FileErrorCause Win32ErrorToCause(long win32_error);
#ifndef _WIN32
  // The cause for a POSIX errno value.
  static FileErrorCause ErrnoToCause(long errno_value);
#endif

  FileErrorCause m_cause;
  long m_lOsError;
  CString m_strFileName;
};

// Raises a new CFileException, or the CMemoryException when there is no room for it.
[[noreturn]] void AfxThrowFileException(FileErrorCause cause, long os_error, const char* file_name);
