// SHA3-224, SHA3-256, SHA3-384 and SHA3-512 (FIPS 202): the Keccak-f[1600] sponge with the
// SHA-3 domain bits, computed incrementally over byte runs of any length and alignment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "digest/digest_engine.h"

class Sha3Engine final : public DigestEngine {
 public:
  // `digest_bytes` is 28, 32, 48 or 64 (SHA3-224, -256, -384, -512); the sponge's rate is
  // 200 - 2 * digest_bytes.
  explicit Sha3Engine(std::size_t digest_bytes);
  void Add(const unsigned char* data, std::size_t count) override;
  void Finish(unsigned char* digest) override;  // digest_bytes bytes

 private:
  static constexpr std::size_t kMostRate = 144;  // SHA3-224's

  std::uint64_t m_lanes[25];           // the state, lane (x, y) at x + 5 * y
  unsigned char m_pending[kMostRate];  // bytes of the incomplete block
  std::size_t m_fill;                  // how many of them
  std::size_t m_rate;                  // bytes per block
  std::size_t m_digest_bytes;
};
