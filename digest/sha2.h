// The SHA-2 digests of FIPS 180-4 (Secure Hash Standard): SHA-224 and SHA-256 on 32-bit words,
// SHA-384, SHA-512, SHA-512/224 and SHA-512/256 on 64-bit words. On x86-64 each engine runs on
// the fastest instructions that the processor has: the SHA instructions for SHA-224 and SHA-256,
// else the BMI2 rotations, else the portable code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "digest/digest_engine.h"

// The ways of computing a compression function. Each gives the same digests; which one runs is
// the processor's choice, except in tests, which run every path that the processor has.
enum class Sha2Path {
  kPortable,         // plain C++
  kBmi2,             // the same, compiled for the BMI2 rotations (x86-64 only)
  kShaInstructions,  // the x86 SHA instructions (x86-64 only; SHA-224 and SHA-256 only)
};

// SHA-224 (`digest_bytes` 28) or SHA-256 (32); each has its own initial hash value.
class Sha256Engine final : public DigestEngine {
 public:
  // `digest_bytes` must be 28 or 32.
  explicit Sha256Engine(std::size_t digest_bytes);
  void Add(const unsigned char* data, std::size_t count) override;
  void Finish(unsigned char* digest) override;  // digest_bytes bytes

  // The path that engines made by the constructor take on this processor.
  static Sha2Path FastestPath();
  // Whether this processor can take `path`.
  static bool HasPath(Sha2Path path);
  // For tests only: an engine on `path` (which HasPath must allow) rather than the fastest.
  static Sha256Engine OnPathForTest(std::size_t digest_bytes, Sha2Path path);

 private:
  // Runs the compression function over `count` whole 64-byte blocks at `blocks`.
  using Compress = void (*)(uint32_t* state, const unsigned char* blocks, std::size_t count);

  Sha256Engine(std::size_t digest_bytes, Sha2Path path);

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

  // As Sha256Engine's; never kShaInstructions.
  static Sha2Path FastestPath();
  static bool HasPath(Sha2Path path);
  static Sha512Engine OnPathForTest(std::size_t digest_bytes, Sha2Path path);

 private:
  // Runs the compression function over `count` whole 128-byte blocks at `blocks`.
  using Compress = void (*)(uint64_t* state, const unsigned char* blocks, std::size_t count);

  Sha512Engine(std::size_t digest_bytes, Sha2Path path);

  uint64_t m_state[8];
  unsigned char m_pending[128];  // the start of a block not yet compressed
  std::size_t m_pending_count = 0;
  uint64_t m_length = 0;  // bytes added; the bit length's top bits are its top 3
  std::size_t m_digest_bytes;
  Compress m_compress;
};
