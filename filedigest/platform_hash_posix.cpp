// PlatformHash natively: OpenSSL's EVP digests.
#include <openssl/evp.h>

#include <algorithm>

#include "filedigest/platform_hash.h"
#include "framework/text/exceptions.h"

namespace {

const EVP_MD* Md(PlatformAlgorithm algorithm) {
  switch (algorithm) {
    case PlatformAlgorithm::kSha1:
      return EVP_sha1();
    case PlatformAlgorithm::kSha256:
      return EVP_sha256();
    case PlatformAlgorithm::kSha384:
      return EVP_sha384();
    case PlatformAlgorithm::kSha512:
      return EVP_sha512();
  }
  return nullptr;
}

}  // namespace

PlatformHash::PlatformHash(PlatformAlgorithm algorithm)
    : m_algorithm(algorithm), m_provider(const_cast<EVP_MD*>(Md(algorithm))) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (context == nullptr) AfxThrowMemoryException();
  if (EVP_DigestInit_ex(context, static_cast<const EVP_MD*>(m_provider), nullptr) != 1) {
    EVP_MD_CTX_free(context);
    AfxThrowNotSupportedException();
  }
  m_state = context;
}

PlatformHash::~PlatformHash() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_state)); }

void PlatformHash::Add(const unsigned char* bytes, std::size_t count) {
  if (EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(m_state), bytes, count) != 1) {
    AfxThrowNotSupportedException();
  }
}

void PlatformHash::Finish(unsigned char* digest) {
  unsigned char bytes[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(m_state), bytes, &length) != 1) {
    AfxThrowNotSupportedException();
  }
  if (length != PlatformDigestBytes(m_algorithm)) AfxThrowNotSupportedException();
  std::copy(bytes, bytes + length, digest);
}
