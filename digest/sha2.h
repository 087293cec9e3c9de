// The SHA-2 digests of FIPS 180-4 (Secure Hash Standard): SHA-224 and SHA-256 on 32-bit words,
// SHA-384, SHA-512, SHA-512/224 and SHA-512/256 on 64-bit words. Where the processor has the
// x86 SHA instructions, SHA-224 and SHA-256 run on them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "digest/digest_engine.h"

// SHA-224 (`digest_bytes` 28) or SHA-256 (32); each has its own initial hash value.
class Sha256Engine final : public DigestEngine {
 public:
  // `digest_bytes` must be 28 or 32.
  explicit Sha256Engine(std::size_t digest_bytes);
  void Add(const unsigned char* data, std::size_t count) override;
  void Finish(unsigned char* digest) override;  // digest_bytes bytes

  // The same digest computed without the processor's SHA instructions even where it has them:
  // for tests only, since the processor that runs them decides which path the plain engine takes.
  static Sha256Engine PortableForTest(std::size_t digest_bytes);

  // Whether engines made by the constructor run on the processor's SHA instructions.
  static bool UsesShaInstructions();

 private:
  // Runs the compression function over `count` whole 64-byte blocks at `blocks`.
  using Compress = void (*)(uint32_t* state, const unsigned char* blocks, std::size_t count);

  Sha256Engine(std::size_t digest_bytes, Compress compress);

  uint32_t m_state[8];
  unsigned char m_pending[64];  // the start of a block not yet compressed
  std::size_t m_pending_count = 0;
  uint64_t m_length = 0;  // bytes added
  std::size_t m_digest_bytes;
  Compress m_compress;
};

// SHA-512/224 (`digest_bytes` 28), SHA-512/256 (32), SHA-384 (48) or SHA-512 (64); each has its
// own initial hash value.
class Sha512Engine final : public DigestEngine {
 public:
  // `digest_bytes` must be 28, 32, 48 or 64.
  explicit Sha512Engine(std::size_t digest_bytes);
  void Add(const unsigned char* data, std::size_t count) override;
  void Finish(unsigned char* digest) override;  // digest_bytes bytes

 private:
  uint64_t m_state[8];
  unsigned char m_pending[128];  // the start of a block not yet compressed
  std::size_t m_pending_count = 0;
  uint64_t m_length = 0;  // bytes added; the bit length's top bits are its top 3
  std::size_t m_digest_bytes;
};
