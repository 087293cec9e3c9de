// CFileException: the portable part (construction, raising, the Win32 code table and the
// error's text). The OS-specific code mapping is in file_exception_posix.cpp / _win.cpp.
#include "framework/text/exceptions.h"

#include <cstring>

#include "framework/text/load_string.h"
#include "framework/text/narrow_text.h"
#include "framework/text/placeholder.h"
#include "framework/text/text_buffers.h"
#include "framework/text/text_ids.h"

namespace {

struct CodeCause {
  long code;
  FileErrorCause cause;
};

// Win32 error codes that have a cause of their own; every other code is Generic. hashfile --check
// maps Win32 errors again, in hashfile/check_input_win.cpp, to errno values: there the words are
// md5sum's, here they are the framework's texts for each cause.
constexpr CodeCause kWin32Causes[] = {
    {0, FileErrorCause::None},                // NO_ERROR
    {2, FileErrorCause::NotFound},            // ERROR_FILE_NOT_FOUND
    {6, FileErrorCause::NotFound},            // ERROR_INVALID_HANDLE
    {18, FileErrorCause::NotFound},           // ERROR_NO_MORE_FILES
    {107, FileErrorCause::NotFound},          // ERROR_DISK_CHANGE
    {3, FileErrorCause::BadPath},             // ERROR_PATH_NOT_FOUND
    {15, FileErrorCause::BadPath},            // ERROR_INVALID_DRIVE
    {17, FileErrorCause::BadPath},            // ERROR_NOT_SAME_DEVICE
    {34, FileErrorCause::BadPath},            // ERROR_WRONG_DISK
    {52, FileErrorCause::BadPath},            // ERROR_DUP_NAME
    {53, FileErrorCause::BadPath},            // ERROR_BAD_NETPATH
    {55, FileErrorCause::BadPath},            // ERROR_DEV_NOT_EXIST
    {67, FileErrorCause::BadPath},            // ERROR_BAD_NET_NAME
    {70, FileErrorCause::BadPath},            // ERROR_SHARING_PAUSED
    {85, FileErrorCause::BadPath},            // ERROR_ALREADY_ASSIGNED
    {111, FileErrorCause::BadPath},           // ERROR_BUFFER_OVERFLOW
    {123, FileErrorCause::BadPath},           // ERROR_INVALID_NAME
    {124, FileErrorCause::BadPath},           // ERROR_INVALID_LEVEL
    {125, FileErrorCause::BadPath},           // ERROR_NO_VOLUME_LABEL
    {144, FileErrorCause::BadPath},           // ERROR_DIR_NOT_ROOT
    {154, FileErrorCause::BadPath},           // ERROR_LABEL_TOO_LONG
    {161, FileErrorCause::BadPath},           // ERROR_BAD_PATHNAME
    {206, FileErrorCause::BadPath},           // ERROR_FILENAME_EXCED_RANGE
    {208, FileErrorCause::BadPath},           // ERROR_META_EXPANSION_TOO_LONG
    {267, FileErrorCause::BadPath},           // ERROR_DIRECTORY
    {4, FileErrorCause::TooManyOpenFiles},    // ERROR_TOO_MANY_OPEN_FILES
    {36, FileErrorCause::TooManyOpenFiles},   // ERROR_SHARING_BUFFER_EXCEEDED
    {68, FileErrorCause::TooManyOpenFiles},   // ERROR_TOO_MANY_NAMES
    {113, FileErrorCause::TooManyOpenFiles},  // ERROR_NO_MORE_SEARCH_HANDLES
    {5, FileErrorCause::AccessDenied},        // ERROR_ACCESS_DENIED
    {12, FileErrorCause::AccessDenied},       // ERROR_INVALID_ACCESS
    {19, FileErrorCause::AccessDenied},       // ERROR_WRITE_PROTECT
    {29, FileErrorCause::AccessDenied},       // ERROR_WRITE_FAULT
    {54, FileErrorCause::AccessDenied},       // ERROR_NETWORK_BUSY
    {58, FileErrorCause::AccessDenied},       // ERROR_BAD_NET_RESP
    {64, FileErrorCause::AccessDenied},       // ERROR_NETNAME_DELETED
    {65, FileErrorCause::AccessDenied},       // ERROR_NETWORK_ACCESS_DENIED
    {71, FileErrorCause::AccessDenied},       // ERROR_REQ_NOT_ACCEP
    {80, FileErrorCause::AccessDenied},       // ERROR_FILE_EXISTS
    {82, FileErrorCause::AccessDenied},       // ERROR_CANNOT_MAKE
    {86, FileErrorCause::AccessDenied},       // ERROR_INVALID_PASSWORD
    {170, FileErrorCause::AccessDenied},      // ERROR_BUSY
    {183, FileErrorCause::AccessDenied},      // ERROR_ALREADY_EXISTS
    {999, FileErrorCause::AccessDenied},      // ERROR_SWAPERROR
    {11, FileErrorCause::InvalidHandle},      // ERROR_BAD_FORMAT
    {26, FileErrorCause::InvalidHandle},      // ERROR_NOT_DOS_DISK
    {60, FileErrorCause::InvalidHandle},      // ERROR_BAD_REM_ADAP
    {66, FileErrorCause::InvalidHandle},      // ERROR_BAD_DEV_TYPE
    {114, FileErrorCause::InvalidHandle},     // ERROR_INVALID_TARGET_HANDLE
    {182, FileErrorCause::InvalidHandle},     // ERROR_INVALID_ORDINAL
    {191, FileErrorCause::InvalidHandle},     // ERROR_INVALID_EXE_SIGNATURE
    {193, FileErrorCause::InvalidHandle},     // ERROR_BAD_EXE_FORMAT
    {16, FileErrorCause::RemoveCurrentDir},   // ERROR_CURRENT_DIRECTORY
    {145, FileErrorCause::RemoveCurrentDir},  // ERROR_DIR_NOT_EMPTY
    {62, FileErrorCause::DirectoryFull},      // ERROR_NO_SPOOL_SPACE
    {24, FileErrorCause::BadSeek},            // ERROR_BAD_LENGTH
    {25, FileErrorCause::BadSeek},            // ERROR_SEEK
    {27, FileErrorCause::BadSeek},            // ERROR_SECTOR_NOT_FOUND
    {30, FileErrorCause::BadSeek},            // ERROR_READ_FAULT
    {131, FileErrorCause::BadSeek},           // ERROR_NEGATIVE_SEEK
    {132, FileErrorCause::BadSeek},           // ERROR_SEEK_ON_DEVICE
    {20, FileErrorCause::HardwareIo},         // ERROR_BAD_UNIT
    {21, FileErrorCause::HardwareIo},         // ERROR_NOT_READY
    {22, FileErrorCause::HardwareIo},         // ERROR_BAD_COMMAND
    {23, FileErrorCause::HardwareIo},         // ERROR_CRC
    {57, FileErrorCause::HardwareIo},         // ERROR_ADAP_HDW_ERR
    {59, FileErrorCause::HardwareIo},         // ERROR_UNEXP_NET_ERR
    {88, FileErrorCause::HardwareIo},         // ERROR_NET_WRITE_FAULT
    {117, FileErrorCause::HardwareIo},        // ERROR_INVALID_CATEGORY
    {995, FileErrorCause::HardwareIo},        // ERROR_OPERATION_ABORTED
    {996, FileErrorCause::HardwareIo},        // ERROR_IO_INCOMPLETE
    {997, FileErrorCause::HardwareIo},        // ERROR_IO_PENDING
    {32, FileErrorCause::SharingViolation},   // ERROR_SHARING_VIOLATION
    {33, FileErrorCause::LockViolation},      // ERROR_LOCK_VIOLATION
    {108, FileErrorCause::LockViolation},     // ERROR_DRIVE_LOCKED
    {167, FileErrorCause::LockViolation},     // ERROR_LOCK_FAILED
    {39, FileErrorCause::DiskFull},           // ERROR_HANDLE_DISK_FULL
    {112, FileErrorCause::DiskFull},          // ERROR_DISK_FULL
    {38, FileErrorCause::EndOfFile},          // ERROR_HANDLE_EOF
};

}  // namespace

CFileException::CFileException(FileErrorCause cause, long os_error, const char* file_name)
    : m_cause(cause), m_lOsError(os_error), m_strFileName(file_name) {}

bool CFileException::GetErrorMessage(char* buffer, unsigned size) const {
  if (buffer == nullptr || size == 0) return false;
  buffer[0] = '\0';
  // Built on the stack, not the heap: the report must work when memory is short.
  char templ[kFileErrorTemplateBytes];
  if (LoadFrameworkString(IDS_FILE_ERROR_FIRST + static_cast<unsigned>(m_cause), templ,
                          sizeof templ) == 0) {
    return false;
  }
  char unnamed[kUnnamedFileBytes] = "";
  const char* name = m_strFileName.GetString();
  if (*name == '\0') {
    LoadFrameworkString(UnnamedFileTextId(templ), unnamed, sizeof unnamed);
    name = unnamed;
  }
  // The name and the texts are in the narrow code page: they are cut between its characters.
  FillPlaceholder(templ, name, buffer, size, NarrowCodePage());
  return true;
}

unsigned CFileException::UnnamedFileTextId(const char* templ) {
  return std::strncmp(templ, "%1", 2) == 0 ? IDS_UNNAMED_FILE_START : IDS_UNNAMED_FILE;
}

void CFileException::ThrowOsError(long os_error, const char* file_name) {
  if (os_error == 0) return;
  AfxThrowFileException(OsErrorToCause(os_error), os_error, file_name);
}

FileErrorCause CFileException::Win32ErrorToCause(long win32_error) {
  for (const CodeCause& entry : kWin32Causes) {
    if (entry.code == win32_error) return entry.cause;
  }
  return FileErrorCause::Generic;
}
