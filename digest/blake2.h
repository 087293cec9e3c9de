// BLAKE2b and BLAKE2s (RFC 7693), unkeyed, of any digest length the algorithm allows: each
// length is its own function (it enters the parameter block), not a truncation of the longest.
// Computed incrementally over byte runs of any length and alignment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "digest/digest_engine.h"

// The running state of either variant: chain words of `Word`, a byte count of two words, and the
// pending block, which is compressed only once a byte beyond it arrives, since the last block
// (even a full one) is compressed with the final flag.
template <class Word, std::size_t BlockBytes>
struct Blake2State {
  Word chain[8];
  Word count[2];  // bytes compressed so far, low word first
  unsigned char pending[BlockBytes];
  std::size_t fill;  // bytes in `pending`, 0 to BlockBytes
  std::size_t digest_bytes;
};

class Blake2bEngine final : public DigestEngine {
 public:
  // `digest_bytes` is 1 to 64.
  explicit Blake2bEngine(std::size_t digest_bytes);
  void Add(const unsigned char* data, std::size_t count) override;
  void Finish(unsigned char* digest) override;  // digest_bytes bytes

 private:
  Blake2State<std::uint64_t, 128> m_state;
};

class Blake2sEngine final : public DigestEngine {
 public:
  // `digest_bytes` is 1 to 32.
  explicit Blake2sEngine(std::size_t digest_bytes);
  void Add(const unsigned char* data, std::size_t count) override;
  void Finish(unsigned char* digest) override;  // digest_bytes bytes

 private:
  Blake2State<std::uint32_t, 64> m_state;
};
