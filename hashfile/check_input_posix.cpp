// Standard input and listed names on POSIX: bytes, as the kernel takes them.
#include <unistd.h>

#include <cerrno>

#include "filedigest/check_input.h"
#include "framework/exceptions.h"

unsigned ReadStandardInput(void* buffer, unsigned count) {
  ssize_t n;
  do {
    n = ::read(STDIN_FILENO, buffer, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) CFileException::ThrowOsError(errno, "standard input");
  return static_cast<unsigned>(n);
}

CString PathFromListName(const char* name) { return CString(name); }

CString ListNameForOutput(const char* name) { return CString(name); }

bool IsNoSuchFile(const CFileException& error) { return error.m_lOsError == ENOENT; }
