// A file read again with the algorithms that a copied digest needs: one read, every engine fed
// from the same buffer.
#pragma once

#include <cstddef>
#include <vector>

#include "filedigest/digest_algorithms.h"

// An algorithm of the table and the length of its digest (HasLength).
struct DigestChoice {
  const DigestAlgorithm* algorithm;
  std::size_t bytes;
  bool operator==(const DigestChoice&) const = default;
};

// The size of each read: large enough that the OS's cost per read vanishes beside the hashing
// (bench/file_digests_bench.cpp measures it), small enough to stay in the processor's cache.
constexpr unsigned kFileDigestsChunk = 128 * 1024;

// Reads the file at `path` once, from its first byte to its end, in reads of `chunk` bytes (the
// benchmark measures others), and returns its digest by each of `choices`, in their order. Opens
// and reads as ComputeFileDigest does and raises the same CFileException (with the full path)
// when the file cannot be opened, read or closed; never returns a partial digest. Raises
// CNotSupportedException when an algorithm is not computed here, CMemoryException when memory
// runs out.
std::vector<std::vector<unsigned char>> ComputeFileDigests(const char* path,
                                                           const std::vector<DigestChoice>& choices,
                                                           unsigned chunk = kFileDigestsChunk);
