// One running digest by an algorithm that the platform provides: CNG on Windows
// (platform_hash_win.cpp), OpenSSL's libcrypto elsewhere (platform_hash_posix.cpp).
#pragma once

#include <cstddef>

#include "digest/digest_engine.h"

// The algorithms that every platform provides.
enum class PlatformAlgorithm { kSha1, kSha256, kSha384, kSha512 };

// The bytes of its digest.
constexpr std::size_t PlatformDigestBytes(PlatformAlgorithm algorithm) {
  constexpr std::size_t kBytes[] = {20, 32, 48, 64};
  return kBytes[static_cast<unsigned>(algorithm)];
}

class PlatformHash final : public DigestEngine {
 public:
  // Starts a digest by `algorithm`. Raises CNotSupportedException when the platform cannot.
  explicit PlatformHash(PlatformAlgorithm algorithm);
  ~PlatformHash();
  PlatformHash(const PlatformHash&) = delete;
  PlatformHash& operator=(const PlatformHash&) = delete;

  // Adds `count` bytes. Raises CNotSupportedException when the platform fails.
  void Add(const unsigned char* bytes, std::size_t count) override;

  // Writes the digest of every byte added (PlatformDigestBytes bytes); once only.
  void Finish(unsigned char* digest) override;

 private:
  PlatformAlgorithm m_algorithm;
  void* m_provider = nullptr;  // the platform's algorithm (a CNG provider, an OpenSSL EVP_MD)
  void* m_state = nullptr;     // the platform's running digest
};
