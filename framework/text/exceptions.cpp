// The framework's exception base classes and the run's one out-of-memory error.
#include "framework/text/exceptions.h"

#include <cstring>
#include <new>

#include "framework/text/load_string.h"
#include "framework/text/text_ids.h"

void CException::Delete() {
  if (m_bAutoDelete) delete this;
}

bool CException::GetErrorMessage(char* buffer, unsigned size) const {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  return false;
}

CSimpleException::CSimpleException(unsigned text_id, bool auto_delete)
    : CException(auto_delete), m_nTextId(text_id) {}

bool CSimpleException::GetErrorMessage(char* buffer, unsigned size) const {
  // Loaded once into our own buffer: out of memory must be reportable without the heap.
  if (!m_bLoaded) {
    m_bHasText = LoadFrameworkString(m_nTextId, m_szMessage, sizeof m_szMessage) > 0;
    m_bLoaded = true;
  }
  if (buffer == nullptr || size == 0) return m_bHasText;
  buffer[0] = '\0';
  if (!m_bHasText) return false;
  std::size_t length = std::strlen(m_szMessage);
  if (length > size - 1) length = size - 1;
  std::memcpy(buffer, m_szMessage, length);
  buffer[length] = '\0';
  return true;
}

CMemoryException::CMemoryException() : CSimpleException(IDS_OUT_OF_MEMORY, false) {}

CNotSupportedException::CNotSupportedException() : CSimpleException(IDS_NOT_SUPPORTED, true) {}

void AfxThrowMemoryException() {
  // Static, never deleted: raising it needs no memory.
  static CMemoryException instance;
  throw static_cast<CException*>(&instance);
}

// Errors are made with the non-throwing new: a plain new would raise std::bad_alloc, which no
// report of ours knows, when the memory for the error itself runs out.
void AfxThrowNotSupportedException() {
  CException* error = new (std::nothrow) CNotSupportedException();
  if (error == nullptr) AfxThrowMemoryException();
  throw error;
}

void AfxThrowFileException(FileErrorCause cause, long os_error, const char* file_name) {
  // The name's copy raises the memory error itself when it finds no room.
  CException* error = new (std::nothrow) CFileException(cause, os_error, file_name);
  if (error == nullptr) AfxThrowMemoryException();
  throw error;
}
