// One running digest by any algorithm: the interface that every engine of this folder offers, so
// that one read of a file can feed several of them from the same buffer.
#pragma once

#include <cstddef>

class DigestEngine {
 public:
  virtual ~DigestEngine() = default;

  // Appends `count` bytes at `data`, of any alignment; a count of zero changes nothing.
  virtual void Add(const unsigned char* data, std::size_t count) = 0;

  // Writes the digest of every byte added to `digest` (as many bytes as the engine was made for).
  // Once only: the engine is spent afterwards.
  virtual void Finish(unsigned char* digest) = 0;
};
