// CString: a growable narrow string. Storage grows geometrically and always holds a
// terminator; every allocation goes through the swappable allocator so tests can make it fail.
#include "framework/cstring.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "framework/exceptions.h"

namespace {

// Text lives in one heap buffer described by m_data, m_length and m_capacity, where a null m_data
// stands for an empty string without storage. Assignment, append and GetBuffer all get their room
// from Reserve, which leaves m_length alone; the caller updates it after writing. Formatting
// builds a separate string first, then moves or appends it. Buffers are released with std::free,
// whichever allocator made them.
void* DefaultAllocate(std::size_t size) { return std::malloc(size); }

CStringAllocator g_allocator = DefaultAllocate;

// Shared by every empty, unallocated string so GetString never returns null.
const char kEmpty[1] = "";

}  // namespace

// A replacement must return memory that std::free accepts, or null to simulate failure. Null as
// the argument restores malloc.
CStringAllocator SetCStringAllocator(CStringAllocator allocator) {
  CStringAllocator previous = g_allocator;
  g_allocator = allocator ? allocator : DefaultAllocate;
  return previous;
}

CString::CString() : m_data(nullptr), m_length(0), m_capacity(0) {}

CString::CString(const char* text) : CString() { *this = text; }

CString::CString(const CString& other) : CString() { *this = other.GetString(); }

CString::CString(CString&& other) noexcept
    : m_data(other.m_data), m_length(other.m_length), m_capacity(other.m_capacity) {
  // The source must forget the buffer, or both destructors would free it.
  other.m_data = nullptr;
  other.m_length = 0;
  other.m_capacity = 0;
}

CString::~CString() { std::free(m_data); }

CString& CString::operator=(const char* text) {
  if (text == nullptr) text = "";
  std::size_t length = std::strlen(text);
  // Text that lies in our own buffer fits it, so Reserve (which frees the old buffer) only
  // runs for text from elsewhere.
  if (length > 0 || m_data != nullptr) Reserve(length);
  // Still null only when empty text is assigned to a string without storage, which then needs no
  // allocation.
  if (m_data != nullptr) {
    // memmove, because the text may be a tail of this same buffer; the extra byte is the
    // terminator.
    std::memmove(m_data, text, length + 1);
    m_length = length;
  }
  return *this;
}

CString& CString::operator=(const CString& other) {
  if (this != &other) *this = other.GetString();
  return *this;
}

CString& CString::operator=(CString&& other) noexcept {
  if (this != &other) {
    std::free(m_data);
    m_data = std::exchange(other.m_data, nullptr);
    m_length = std::exchange(other.m_length, 0);
    m_capacity = std::exchange(other.m_capacity, 0);
  }
  return *this;
}

CString& CString::operator+=(const char* text) {
  if (text == nullptr) return *this;
  std::size_t add = std::strlen(text);
  if (add == 0) return *this;
  if (m_length + add > m_capacity) {
    // Appending a part of ourselves: copy it out before the buffer moves.
    if (m_data != nullptr && text >= m_data && text < m_data + m_capacity + 1) {
      CString part(text);
      // The copy has its own buffer, so this second call goes straight to Reserve.
      return *this += part.GetString();
    }
    Reserve(m_length + add);
  }
  std::memmove(m_data + m_length, text, add);
  m_length += add;
  // Written last: when the text is our own tail, the copy has just overwritten the terminator that
  // ended it.
  m_data[m_length] = '\0';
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
  // This pass only counts, and it uses up `args`; the second pass needs the copy. For "%d" with
  // 1234 it gives 4, and the second pass is allowed 5 bytes.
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
  // The old text stays untouched until formatting has succeeded, so an exception leaves the string
  // as it was.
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

int CString::GetLength() const { return static_cast<int>(m_length); }

bool CString::IsEmpty() const { return m_length == 0; }

// Gives the storage back, whereas assigning "" keeps the buffer for reuse.
void CString::Empty() {
  std::free(m_data);
  m_data = nullptr;
  m_length = 0;
  m_capacity = 0;
}

const char* CString::GetString() const { return m_data ? m_data : kEmpty; }

// Keeps the present text and never returns null, since Reserve allocates even for 0. The pointer
// holds only until the buffer is next replaced or freed.
char* CString::GetBuffer(int min_length) {
  std::size_t want = min_length > 0 ? static_cast<std::size_t>(min_length) : 0;
  Reserve(want > m_length ? want : m_length);
  return m_data;
}

// Must follow writes through GetBuffer, which leave m_length stale. A negative length means
// measure up to the terminator; one beyond the capacity is cut to it.
void CString::ReleaseBuffer(int new_length) {
  if (m_data == nullptr) return;
  std::size_t length = new_length < 0 ? std::strlen(m_data) : static_cast<std::size_t>(new_length);
  if (length > m_capacity) length = m_capacity;
  m_length = length;
  m_data[m_length] = '\0';
}

bool operator==(const CString& a, const CString& b) {
  return a.m_length == b.m_length && std::memcmp(a.GetString(), b.GetString(), a.m_length) == 0;
}

bool operator==(const CString& a, const char* b) {
  return std::strcmp(a.GetString(), b ? b : "") == 0;
}

void CString::Reserve(std::size_t capacity) {
  if (m_data != nullptr && capacity <= m_capacity) return;
  // Growth by half keeps repeated appends cheap: from capacity 15, a need of 16 gives 15 + 7 = 22,
  // while a need of 40 gives 40.
  std::size_t grown = m_capacity + m_capacity / 2;
  std::size_t new_capacity = capacity > grown ? capacity : grown;
  if (new_capacity < 15) new_capacity = 15;
  char* data = static_cast<char*>(g_allocator(new_capacity + 1));
  // Raised before any member changes, so a failed growth keeps the old text.
  if (data == nullptr) AfxThrowMemoryException();
  if (m_data != nullptr) {
    std::memcpy(data, m_data, m_length + 1);
    std::free(m_data);
  } else {
    // Terminated at once, so that a later growth can copy m_length + 1 bytes.
    data[0] = '\0';
  }
  m_data = data;
  m_capacity = new_capacity;
}
