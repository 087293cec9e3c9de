// CFileException on Windows: OS error codes are Win32 last-error values.
#include "framework/text/exceptions.h"

FileErrorCause CFileException::OsErrorToCause(long os_error) { return Win32ErrorToCause(os_error); }
