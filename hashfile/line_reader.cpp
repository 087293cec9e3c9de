// Lines out of one buffer: a line is given where it lies, and only its unread start is moved
// when the buffer runs out.
#include "hashfile/line_reader.h"

#include <cstdlib>
#include <cstring>

#include "framework/text/exceptions.h"

namespace {

// A list's reads: as large as the listed files' for a long list, small enough to keep.
constexpr std::size_t kFirstBufferBytes = 64 * 1024;

}  // namespace

bool LineReader::Fill() {
  if (m_ended) return false;
  if (m_start > 0) {
    std::memmove(m_buffer.get(), m_buffer.get() + m_start, m_end - m_start);
    m_end -= m_start;
    m_start = 0;
  }
  if (m_size == 0 || m_end + 1 >= m_size) {
    // The first buffer, or one that a single line fills: twice the room for the rest of it.
    const std::size_t size = m_size == 0 ? kFirstBufferBytes + 1 : 2 * m_size;
    char* bigger = static_cast<char*>(std::realloc(m_buffer.get(), size));
    if (bigger == nullptr) AfxThrowMemoryException();
    static_cast<void>(m_buffer.release());  // realloc has moved or freed it
    m_buffer.reset(bigger);
    m_size = size;
  }
  std::size_t count = 0;
  // One byte stays free for the terminator after the last line.
  m_error = m_read(m_file, m_buffer.get() + m_end, m_size - 1 - m_end, &count);
  if (m_error != 0 || count == 0) {
    m_ended = true;
    return false;
  }
  m_end += count;
  return true;
}

bool LineReader::HasLine() const {
  return m_ended || (m_end > m_start &&
                     std::memchr(m_buffer.get() + m_start, '\n', m_end - m_start) != nullptr);
}

bool LineReader::Next(char** line, std::size_t* length) {
  std::size_t searched = m_start;
  for (;;) {
    if (searched < m_end) {
      const void* found = std::memchr(m_buffer.get() + searched, '\n', m_end - searched);
      if (found != nullptr) {
        const std::size_t end = static_cast<const char*>(found) - m_buffer.get();
        *line = m_buffer.get() + m_start;
        *length = end - m_start;
        m_start = end + 1;
        return true;
      }
    }
    searched = m_end - m_start;  // where the search goes on once the bytes are moved
    if (!Fill()) {
      if (m_error != 0 || m_start == m_end) return false;
      *line = m_buffer.get() + m_start;
      *length = m_end - m_start;
      m_start = m_end;
      return true;
    }
  }
}
