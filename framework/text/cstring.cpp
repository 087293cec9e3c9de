// CString: a growable narrow string. Storage grows geometrically and always holds a
// terminator; every allocation goes through the swappable allocator so tests can make it fail.
#include "framework/text/cstring.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#include "framework/text/exceptions.h"
#include "framework/text/load_string.h"
#include "framework/text/text_buffers.h"

namespace {

void* DefaultAllocate(std::size_t size) { return std::malloc(size); }

CStringAllocator g_allocator = DefaultAllocate;

// Shared by every empty, unallocated string so GetString never returns null.
const char kEmpty[1] = "";

}  // namespace

CStringAllocator SetCStringAllocator(CStringAllocator allocator) {
  CStringAllocator previous = g_allocator;
  g_allocator = allocator ? allocator : DefaultAllocate;
  return previous;
}

CString::CString() : m_pszData(nullptr), m_nLength(0), m_nCapacity(0) {}

CString::CString(const char* text) : CString() { *this = text; }

CString::CString(const CString& other) : CString() { *this = other.GetString(); }

CString::CString(CString&& other) noexcept
    : m_pszData(other.m_pszData), m_nLength(other.m_nLength), m_nCapacity(other.m_nCapacity) {
  other.m_pszData = nullptr;
  other.m_nLength = 0;
  other.m_nCapacity = 0;
}

CString::~CString() { std::free(m_pszData); }

CString& CString::operator=(const char* text) {
  if (text == nullptr) text = "";
  std::size_t length = std::strlen(text);
  // Text that lies in our own buffer fits it, so Reserve (which frees the old buffer) only
  // runs for text from elsewhere.
  if (length > 0 || m_pszData != nullptr) Reserve(length);
  if (m_pszData != nullptr) {
    std::memmove(m_pszData, text, length + 1);
    m_nLength = length;
  }
  return *this;
}

CString& CString::operator=(const CString& other) {
  if (this != &other) *this = other.GetString();
  return *this;
}

CString& CString::operator=(CString&& other) noexcept {
  if (this != &other) {
    std::free(m_pszData);
    m_pszData = std::exchange(other.m_pszData, nullptr);
    m_nLength = std::exchange(other.m_nLength, 0);
    m_nCapacity = std::exchange(other.m_nCapacity, 0);
  }
  return *this;
}

CString& CString::operator+=(const char* text) {
  if (text == nullptr) return *this;
  std::size_t add = std::strlen(text);
  if (add == 0) return *this;
  if (m_nLength + add > m_nCapacity) {
    // Appending a part of ourselves: copy it out before the buffer moves.
    // std::less: a total order even for pointers into unrelated objects, where < is undefined.
    const std::less<const char*> before;
    if (m_pszData != nullptr && !before(text, m_pszData) &&
        before(text, m_pszData + m_nCapacity + 1)) {
      CString part(text);
      return *this += part.GetString();
    }
    Reserve(m_nLength + add);
  }
  std::memmove(m_pszData + m_nLength, text, add);
  m_nLength += add;
  m_pszData[m_nLength] = '\0';
  return *this;
}

CString& CString::operator+=(const CString& other) {
  if (this == &other) {
    CString copy(other);
    return *this += copy.GetString();
  }
  return *this += other.GetString();
}

CString& CString::operator+=(char c) {
  const char text[2] = {c, '\0'};
  return *this += text;
}

namespace {

// Formats into a fresh string, so arguments may point into the string being changed.
CString FormatToNew(const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  int needed = std::vsnprintf(nullptr, 0, format, args);
  CString result;
  if (needed > 0) {
    char* buffer = nullptr;
    try {
      buffer = result.GetBuffer(needed);
    } catch (...) {
      va_end(again);
      throw;
    }
    std::vsnprintf(buffer, static_cast<std::size_t>(needed) + 1, format, again);
    result.ReleaseBuffer(needed);
  }
  // A negative count means an encoding error: the result stays empty.
  va_end(again);
  return result;
}

}  // namespace

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  CString result;
  try {
    result = FormatToNew(format, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
  *this = std::move(result);
}

void CString::AppendFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  CString part;
  try {
    part = FormatToNew(format, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
  *this += part;
}

bool CString::LoadText(unsigned id) {
  char text[kTextBytes];
  if (LoadFrameworkString(id, text, sizeof text) == 0) return false;
  *this = text;
  return true;
}

int CString::GetLength() const { return static_cast<int>(m_nLength); }

bool CString::IsEmpty() const { return m_nLength == 0; }

void CString::Empty() {
  std::free(m_pszData);
  m_pszData = nullptr;
  m_nLength = 0;
  m_nCapacity = 0;
}

const char* CString::GetString() const { return m_pszData ? m_pszData : kEmpty; }

char* CString::GetBuffer(int min_length) {
  std::size_t want = min_length > 0 ? static_cast<std::size_t>(min_length) : 0;
  Reserve(want > m_nLength ? want : m_nLength);
  return m_pszData;
}

void CString::ReleaseBuffer(int new_length) {
  if (m_pszData == nullptr) return;
  std::size_t length =
      new_length < 0 ? std::strlen(m_pszData) : static_cast<std::size_t>(new_length);
  if (length > m_nCapacity) length = m_nCapacity;
  m_nLength = length;
  m_pszData[m_nLength] = '\0';
}

bool operator==(const CString& a, const CString& b) {
  return a.m_nLength == b.m_nLength && std::memcmp(a.GetString(), b.GetString(), a.m_nLength) == 0;
}

bool operator==(const CString& a, const char* b) {
  return std::strcmp(a.GetString(), b ? b : "") == 0;
}

void CString::Reserve(std::size_t capacity) {
  if (m_pszData != nullptr && capacity <= m_nCapacity) return;
  std::size_t grown = m_nCapacity + m_nCapacity / 2;
  std::size_t new_capacity = capacity > grown ? capacity : grown;
  if (new_capacity < 15) new_capacity = 15;
  char* data = static_cast<char*>(g_allocator(new_capacity + 1));
  if (data == nullptr) AfxThrowMemoryException();
  if (m_pszData != nullptr) {
    std::memcpy(data, m_pszData, m_nLength + 1);
    std::free(m_pszData);
  } else {
    data[0] = '\0';
  }
  m_pszData = data;
  m_nCapacity = new_capacity;
}
