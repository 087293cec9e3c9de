// XXH3-128 with seed 0 and the default secret, from "xxHash fast digest algorithm" (Yann Collet,
// the format's description published with xxHash). The 16-byte digest is in the canonical form that
// `xxhsum -H2` prints: the high 64 bits first, each half big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "digest/digest_engine.h"

class Xxh128Engine final : public DigestEngine {
 public:
  Xxh128Engine();
  void Add(const unsigned char* data, std::size_t count) override;
  void Finish(unsigned char* digest) override;  // 16 bytes

 private:
  // Accumulates `count` stripes of 64 bytes at `data` into m_acc, scrambling after each block.
  void Stripes(const unsigned char* data, std::size_t count);

  // Up to 240 bytes take one of the short forms, known only at the end: the input is held until
  // it outgrows the buffer. Past that a stripe is accumulated only once a byte after it has
  // arrived, since the last one is treated apart; the 64 bytes before the held ones are kept
  // for the final stripe, which is the message's last 64 bytes wherever they lie.
  static constexpr std::size_t kHeld = 256;
  unsigned char m_buffer[64 + kHeld];
  std::size_t m_held = 0;
  uint64_t m_total = 0;

  // The long form's accumulators and how many stripes of the current block they have taken.
  uint64_t m_acc[8];
  unsigned m_block_stripes = 0;
};
