// One running digest by an algorithm that the platform provides: CNG on Windows
// (platform_hash_win.cpp), OpenSSL's libcrypto elsewhere (platform_hash_posix.cpp).
#pragma once

#include <cstddef>
#include <vector>

#include "digest/digest_engine.h"
#include "filedigest/file_digests.h"

class PlatformHash final : public DigestEngine {
 public:
  // Starts a digest by `algorithm`. Raises CNotSupportedException when the platform cannot.
  explicit PlatformHash(PlatformAlgorithm algorithm);
  ~PlatformHash();
  PlatformHash(const PlatformHash&) = delete;
  PlatformHash& operator=(const PlatformHash&) = delete;

  // Adds `count` bytes. Raises CNotSupportedException when the platform fails.
  void Add(const unsigned char* bytes, std::size_t count) override;

  // The digest of every byte added (DigestAlgorithmBytes bytes); once only.
  std::vector<unsigned char> Finish();
  // The same, written to `digest`.
  void Finish(unsigned char* digest) override;

 private:
  PlatformAlgorithm m_algorithm;
  void* m_provider = nullptr;  // the platform's algorithm (a CNG provider, an OpenSSL EVP_MD)
  void* m_state = nullptr;     // the platform's running digest
};
