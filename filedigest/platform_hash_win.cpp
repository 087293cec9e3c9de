// PlatformHash on Windows: CNG (bcrypt.dll, present since Vista).
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include "filedigest/platform_hash.h"
#include "framework/exceptions.h"

namespace {

const wchar_t* AlgorithmId(DigestAlgorithm algorithm) {
  switch (algorithm) {
    case DigestAlgorithm::kSha1:
      return BCRYPT_SHA1_ALGORITHM;
    case DigestAlgorithm::kSha256:
      return BCRYPT_SHA256_ALGORITHM;
    case DigestAlgorithm::kSha384:
      return BCRYPT_SHA384_ALGORITHM;
    case DigestAlgorithm::kSha512:
      return BCRYPT_SHA512_ALGORITHM;
  }
  return nullptr;
}

bool Failed(NTSTATUS status) { return status < 0; }

}  // namespace

PlatformHash::PlatformHash(DigestAlgorithm algorithm) : m_algorithm(algorithm) {
  BCRYPT_ALG_HANDLE provider = nullptr;
  if (Failed(BCryptOpenAlgorithmProvider(&provider, AlgorithmId(algorithm), nullptr, 0))) {
    AfxThrowNotSupportedException();
  }
  // The hash object's memory is CNG's own (null buffer), as Windows 7 and later allow.
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (Failed(BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0))) {
    BCryptCloseAlgorithmProvider(provider, 0);
    AfxThrowNotSupportedException();
  }
  m_provider = provider;
  m_state = hash;
}

PlatformHash::~PlatformHash() {
  if (m_state != nullptr) BCryptDestroyHash(m_state);
  if (m_provider != nullptr) BCryptCloseAlgorithmProvider(m_provider, 0);
}

void PlatformHash::Add(const unsigned char* bytes, std::size_t count) {
  // BCryptHashData takes a 32-bit count; the reader's chunks are far smaller.
  while (count > 0) {
    const ULONG part = count > 0x40000000 ? 0x40000000 : static_cast<ULONG>(count);
    if (Failed(BCryptHashData(m_state, const_cast<PUCHAR>(bytes), part, 0))) {
      AfxThrowNotSupportedException();
    }
    bytes += part;
    count -= part;
  }
}

std::vector<unsigned char> PlatformHash::Finish() {
  std::vector<unsigned char> digest(DigestAlgorithmBytes(m_algorithm));
  if (Failed(BCryptFinishHash(m_state, digest.data(), static_cast<ULONG>(digest.size()), 0))) {
    AfxThrowNotSupportedException();
  }
  return digest;
}
