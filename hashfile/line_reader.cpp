// Lines out of one buffer: a line is given where it lies, and only its unread start is moved
// when the buffer runs out.
#include "hashfile/line_reader.h"

#include <cstring>
#include <new>

#include "framework/exceptions.h"

namespace {

// A list's reads: as large as the listed files' for a long list, small enough to keep.
constexpr std::size_t kFirstBufferBytes = 64 * 1024;

}  // namespace

bool LineReader::Fill() {
  if (m_ended) return false;
  if (m_start > 0) {
    std::memmove(m_buffer.data(), m_buffer.data() + m_start, m_end - m_start);
    m_end -= m_start;
    m_start = 0;
  }
  try {
    if (m_buffer.empty()) {
      m_buffer.resize(kFirstBufferBytes + 1);
    } else if (m_end + 1 >= m_buffer.size()) {
      m_buffer.resize(2 * m_buffer.size());  // one line fills it: room for the rest
    }
  } catch (const std::bad_alloc&) {
    AfxThrowMemoryException();
  }
  std::size_t count = 0;
  // One byte stays free for the terminator after the last line.
  m_error = m_read(m_file, m_buffer.data() + m_end, m_buffer.size() - 1 - m_end, &count);
  if (m_error != 0 || count == 0) {
    m_ended = true;
    return false;
  }
  m_end += count;
  return true;
}

bool LineReader::Next(char** line, std::size_t* length) {
  std::size_t searched = m_start;
  for (;;) {
    if (searched < m_end) {
      const void* found = std::memchr(m_buffer.data() + searched, '\n', m_end - searched);
      if (found != nullptr) {
        const std::size_t end = static_cast<const char*>(found) - m_buffer.data();
        *line = m_buffer.data() + m_start;
        *length = end - m_start;
        m_start = end + 1;
        return true;
      }
    }
    searched = m_end - m_start;  // where the search goes on once the bytes are moved
    if (!Fill()) {
      if (m_error != 0 || m_start == m_end) return false;
      *line = m_buffer.data() + m_start;
      *length = m_end - m_start;
      m_start = m_end;
      return true;
    }
  }
}
