// RIPEMD-160 (Dobbertin, Bosselaers and Preneel, "RIPEMD-160: A Strengthened Version of
// RIPEMD", 1996): a 20-byte digest from two parallel lines of five rounds over 64-byte blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "digest/digest_engine.h"

class Ripemd160Engine final : public DigestEngine {
 public:
  Ripemd160Engine();
  void Add(const unsigned char* data, std::size_t count) override;
  void Finish(unsigned char* digest) override;  // 20 bytes

 private:
  uint32_t m_state[5];
  unsigned char m_pending[64];  // the start of a block not yet compressed
  std::size_t m_pending_count = 0;
  uint64_t m_length = 0;  // bytes added
};
