// The list of files that a drop or the clipboard hands over (a DROPFILES block: a header, then
// paths each with its terminator and one more terminator), read as untrusted bytes. Another
// program wrote the block: nothing in it is followed before it is checked against its size.
#pragma once

#include <cstddef>

// The layout of a DROPFILES header, the same on every Windows: the list's offset (a 32-bit
// unsigned), a point and a flag that the list ignores, then whether the list is UTF-16.
constexpr std::size_t kFileListHeaderBytes = 20;
constexpr std::size_t kFileListOffsetAt = 0;
constexpr std::size_t kFileListWideAt = 16;

// Where the first path of a list is, in the block's own bytes.
struct ListedPath {
  bool wide;           // UTF-16 code units (little-endian); otherwise bytes of the ANSI code page
  std::size_t offset;  // its first byte in the block
  std::size_t length;  // its code units (wide) or bytes, without the terminator
};

// Finds the first path in the `size` bytes of `block`. False, and nothing to read, unless the
// block holds a whole header, the list starts after the header and inside the block, and the
// whole list ends, in the form that the header says, with its double terminator inside the
// block; false as well for a list without a path.
bool FindFirstListedPath(const unsigned char* block, std::size_t size, ListedPath* first);
