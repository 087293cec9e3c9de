// CFile's platform-independent part: the open's bookkeeping, reads and closes through the
// OS-call seam, and the errors they raise. The OS calls themselves are in file_os.h.
#include "framework/files/file.h"

#include <utility>

#include "framework/files/file_os.h"
#include "framework/files/path_limits.h"

namespace {

CFileOsCalls g_calls = {file_os::Read, file_os::Close, file_os::Open};

}  // namespace

CFileOsCalls SetCFileOsCalls(CFileOsCalls calls) {
  CFileOsCalls previous = g_calls;
  g_calls.read = calls.read ? calls.read : file_os::Read;
  g_calls.close = calls.close ? calls.close : file_os::Close;
  g_calls.open = calls.open ? calls.open : file_os::Open;
  return previous;
}

CFile::CFile() : m_hFile(hFileNull) {}

CFile::~CFile() {
  if (m_hFile != hFileNull) g_calls.close(m_hFile);  // an error here is dropped on purpose
}

bool CFile::Open(const char* path, CFileException* error) {
  // A handle from an earlier open is released first, its error dropped as in the destructor.
  if (m_hFile != hFileNull) g_calls.close(m_hFile);
  m_hFile = hFileNull;
  m_strFileName.Empty();

  file_os::FullPath full;
  if (path == nullptr || *path == '\0' || Utf16Length(path) >= kMaxPath ||
      !file_os::MakeFullPath(path, &full)) {
    if (error != nullptr) *error = CFileException(FileErrorCause::BadPath, 0, path);
    return false;
  }
  m_strFileName = full.name;

  long os_error = file_os::OpenExisting(path, full, g_calls.open, &m_hFile);
  if (os_error != 0) {
    m_hFile = hFileNull;
    if (error != nullptr)
      *error = CFileException(CFileException::OsErrorToCause(os_error), os_error, full.name);
    return false;
  }
  return true;
}

unsigned CFile::Read(void* buffer, unsigned count) {
  unsigned delivered = 0;
  long os_error = g_calls.read(m_hFile, buffer, count, &delivered);
  CFileException::ThrowOsError(os_error, m_strFileName);
  return delivered;
}

void CFile::Close() {
  long os_error = 0;
  if (m_hFile != hFileNull) os_error = g_calls.close(m_hFile);
  m_hFile = hFileNull;
  // The name is needed for the error after the reset, so it is taken out first.
  CString name(std::move(m_strFileName));  // leaves the stored name empty
  CFileException::ThrowOsError(os_error, name);
}
