// Lines out of a fixed buffer: a line is given where it lies, and only its unread start is
// moved when the buffer runs out.
#include "filedigest/line_reader.h"

#include <cstring>

bool LineReader::Fill() {
  if (m_ended) return false;
  if (m_start > 0) {
    std::memmove(m_buffer, m_buffer + m_start, m_end - m_start);
    m_end -= m_start;
    m_start = 0;
  }
  const unsigned count = m_read(m_source, m_buffer + m_end, sizeof m_buffer - m_end);
  if (count == 0) {
    m_ended = true;
    return false;
  }
  m_end += count;
  return true;
}

bool LineReader::Next(char** line, std::size_t* length, bool* cut) {
  // The rest of a line given cut short is passed over first.
  while (m_skipping) {
    m_start = m_end;
    if (!Fill()) return false;
    const void* found = std::memchr(m_buffer, '\n', m_end);
    if (found != nullptr) {
      m_start = static_cast<const char*>(found) - m_buffer + 1;
      m_skipping = false;
    }
  }

  std::size_t searched = m_start;
  for (;;) {
    const void* found = std::memchr(m_buffer + searched, '\n', m_end - searched);
    if (found != nullptr) {
      const std::size_t end = static_cast<const char*>(found) - m_buffer;
      *line = m_buffer + m_start;
      *length = end - m_start;
      *cut = false;
      m_start = end + 1;
      return true;
    }
    // A buffer that holds only the start of one line: it is given cut short.
    if (m_end - m_start == sizeof m_buffer) {
      *line = m_buffer + m_start;
      *length = kMaxLineBytes;
      *cut = true;
      m_start = m_end;
      m_skipping = true;
      return true;
    }
    searched = m_end - m_start;  // where the search goes on once the bytes are moved
    if (!Fill()) {
      if (m_start == m_end) return false;
      *line = m_buffer + m_start;
      *length = m_end - m_start;
      *cut = false;
      m_start = m_end;
      return true;
    }
  }
}
