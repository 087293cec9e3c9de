// CFileException on POSIX: OS error codes are errno values, with a cause table of their own.
#include <cerrno>

#include "framework/text/exceptions.h"

// ThrowOsError picks the cause through this function, so it must accept the same codes its callers
// pass.
FileErrorCause CFileException::OsErrorToCause(long os_error) { return ErrnoToCause(os_error); }

// The cause selects the message: ENOSPC gives DiskFull (13), so GetErrorMessage loads text
// IDS_FILE_ERROR_FIRST + 13.
FileErrorCause CFileException::ErrnoToCause(long errno_value) {
  switch (errno_value) {
    // ThrowOsError returns on 0 before mapping, so only direct calls get here.
    case 0:
      return FileErrorCause::None;
    case ENOENT:
      return FileErrorCause::NotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return FileErrorCause::BadPath;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return FileErrorCause::AccessDenied;
    case EMFILE:
    case ENFILE:
      return FileErrorCause::TooManyOpenFiles;
    case EBADF:
      return FileErrorCause::InvalidHandle;
    case EIO:
      return FileErrorCause::HardwareIo;
    case ENOSPC:
      return FileErrorCause::DiskFull;
    case ENOLCK:
      return FileErrorCause::LockViolation;
    // ThrowOsError also stores the raw code in m_lOsError, which still tells these errors apart.
    default:
      return FileErrorCause::Generic;
  }
}
