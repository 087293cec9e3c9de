// The lines of a text read in large pieces from a file or a pipe, one at a time, as md5sum
// reads them: a line of any length is given whole (the buffer grows to the longest line).
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

#include "hashfile/check_input.h"

class LineReader {
 public:
  // Reads up to `size` bytes of `file` into `buffer`, as ReadInput does.
  using ReadFunction = int (*)(InputFile file, void* buffer, std::size_t size, std::size_t* count);

  // Reads `file` through `read` (a test gives the text in pieces of its choice or fails).
  explicit LineReader(InputFile file, ReadFunction read = ReadInput) : m_file(file), m_read(read) {}
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line, without its "\n": `*line` points to its `*length` bytes, followed by one
  // writable byte, all valid until the next call. A last line without "\n" is a line. False at
  // the end of the text or when a read failed (Error() then says why). Raises
  // CMemoryException when a longer line finds no memory.
  bool Next(char** line, std::size_t* length);
  // The error's code of the read that failed, or 0.
  int Error() const { return m_error; }
  // Whether the next call to Next gives its line without reading: false when it would wait for
  // the source (a terminal, a pipe, a FIFO) or the disk.
  bool HasLine() const;

 private:
  // Moves the unread bytes to the front, grows the buffer when they fill it, and reads more
  // after them; false at the end or on failure.
  bool Fill();

  // Frees the buffer, which grows by realloc: a long line's buffer is moved by the system's
  // page tables, not copied, and never held twice.
  struct Free {
    void operator()(char* buffer) const { std::free(buffer); }
  };

  InputFile m_file;
  ReadFunction m_read;
  std::unique_ptr<char[], Free> m_buffer;  // not cleared: a run of many small lists pays no fill
  std::size_t m_size = 0;
  std::size_t m_start = 0;  // the first byte not yet given
  std::size_t m_end = 0;    // the end of the bytes read
  bool m_ended = false;
  int m_error = 0;
};
