// The lines of a text read in pieces from a file or a pipe, one at a time, in a buffer of fixed
// size: a list of any length is read in the same memory.
#pragma once

#include <cstddef>

class LineReader {
 public:
  // Reads up to `count` bytes into `buffer` from `source` and returns how many, 0 at the end of
  // the text; raises CException* on failure.
  using ReadFunction = unsigned (*)(void* source, void* buffer, unsigned count);

  // The longest line kept whole. A name that can be opened is far shorter, even escaped.
  static constexpr std::size_t kMaxLineBytes = 32 * 1024;

  LineReader(ReadFunction read, void* source) : m_read(read), m_source(source) {}
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line, without its "\n": `*line` points to its `*length` bytes, followed by one
  // writable byte, all valid until the next call. A longer line than kMaxLineBytes is read to
  // its end and given as its first kMaxLineBytes bytes with `*cut` set. False at the end of
  // the text. A last line without "\n" is a line; raises what the read raises.
  bool Next(char** line, std::size_t* length, bool* cut);

 private:
  // Moves the unread bytes to the front and reads more after them; false at the end.
  bool Fill();

  ReadFunction m_read;
  void* m_source;
  char m_buffer[kMaxLineBytes + 1];  // the longest line and its "\n" or a byte after it
  std::size_t m_start = 0;           // the first byte not yet given
  std::size_t m_end = 0;             // the end of the bytes read
  bool m_ended = false;
  bool m_skipping = false;  // the line last given was cut: its rest comes first
};
