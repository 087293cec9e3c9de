// The file list of a DROPFILES block, checked against the block's size before it is read.
#include "framework/files/file_list.h"

#include <cstdint>

namespace {

// The 32-bit little-endian value at `at`, read byte by byte: the block need not be aligned.
std::uint32_t ReadUint32(const unsigned char* bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Whether the character (one unit of `unit_bytes` bytes) at `at` is a terminator.
bool IsTerminator(const unsigned char* bytes, std::size_t at, std::size_t unit_bytes) {
  for (std::size_t i = 0; i < unit_bytes; ++i) {
    if (bytes[at + i] != 0) return false;
  }
  return true;
}

}  // namespace

bool FindFirstListedPath(const unsigned char* block, std::size_t size, ListedPath* first) {
  if (block == nullptr || size < kFileListHeaderBytes) return false;
  const std::uint32_t offset = ReadUint32(block, kFileListOffsetAt);
  // A list inside the header would read its fields as a path.
  if (offset < kFileListHeaderBytes || offset >= size) return false;
  const bool wide = ReadUint32(block, kFileListWideAt) != 0;
  const std::size_t unit_bytes = wide ? 2 : 1;
  // Whole units only: a last odd byte of a wide list belongs to no character.
  const std::size_t end = offset + (size - offset) / unit_bytes * unit_bytes;

  // Every path up to the empty one that ends the list, so that no reader runs past the block.
  std::size_t first_length = 0;
  bool in_first = true;
  std::size_t path_start = offset;
  for (std::size_t at = offset; at < end; at += unit_bytes) {
    if (!IsTerminator(block, at, unit_bytes)) continue;
    if (at == path_start) {
      // The list's own terminator; a list that ends before its first path holds no path.
      if (in_first) return false;
      *first = {wide, offset, first_length};
      return true;
    }
    if (in_first) {
      first_length = (at - offset) / unit_bytes;
      in_first = false;
    }
    path_start = at + unit_bytes;
  }
  return false;
}
