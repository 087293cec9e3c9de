// PlatformHash natively: OpenSSL's EVP digests, from libcrypto loaded when a digest first needs
// it. Linked at the start, the library took every run 2 ms to load and relocate, twice what a
// list of a hundred small files takes to check, though most runs (MD5, the engines of digest/)
// never call it.
#include <dlfcn.h>
#include <openssl/evp.h>

#include <algorithm>

#include "filedigest/platform_hash.h"
#include "framework/text/exceptions.h"

namespace {

// The functions used, typed by the header's own declarations.
struct Crypto {
  decltype(&EVP_sha1) sha1;
  decltype(&EVP_sha256) sha256;
  decltype(&EVP_sha384) sha384;
  decltype(&EVP_sha512) sha512;
  decltype(&EVP_MD_CTX_new) context_new;
  decltype(&EVP_MD_CTX_free) context_free;
  decltype(&EVP_DigestInit_ex) init;
  decltype(&EVP_DigestUpdate) update;
  decltype(&EVP_DigestFinal_ex) finish;
};

template <typename Function>
bool Find(void* library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(::dlsym(library, name));
  return *function != nullptr;
}

// libcrypto's functions, loaded once (by the first thread that asks, the others waiting), or
// null when the library or one of them is missing.
const Crypto* LoadedCrypto() {
  static const Crypto* const loaded = []() -> const Crypto* {
    // Never unloaded: digests may be running on other threads until the program ends.
    void* library = ::dlopen(HASHDROP_LIBCRYPTO, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static Crypto crypto;
    const bool found = Find(library, "EVP_sha1", &crypto.sha1) &&
                       Find(library, "EVP_sha256", &crypto.sha256) &&
                       Find(library, "EVP_sha384", &crypto.sha384) &&
                       Find(library, "EVP_sha512", &crypto.sha512) &&
                       Find(library, "EVP_MD_CTX_new", &crypto.context_new) &&
                       Find(library, "EVP_MD_CTX_free", &crypto.context_free) &&
                       Find(library, "EVP_DigestInit_ex", &crypto.init) &&
                       Find(library, "EVP_DigestUpdate", &crypto.update) &&
                       Find(library, "EVP_DigestFinal_ex", &crypto.finish);
    return found ? &crypto : nullptr;
  }();
  return loaded;
}

// The loaded functions; raises CNotSupportedException when libcrypto cannot be loaded.
const Crypto& Functions() {
  const Crypto* crypto = LoadedCrypto();
  if (crypto == nullptr) AfxThrowNotSupportedException();
  return *crypto;
}

const EVP_MD* Md(const Crypto& crypto, PlatformAlgorithm algorithm) {
  switch (algorithm) {
    case PlatformAlgorithm::kSha1:
      return crypto.sha1();
    case PlatformAlgorithm::kSha256:
      return crypto.sha256();
    case PlatformAlgorithm::kSha384:
      return crypto.sha384();
    case PlatformAlgorithm::kSha512:
      return crypto.sha512();
  }
  return nullptr;
}

}  // namespace

PlatformHash::PlatformHash(PlatformAlgorithm algorithm) : m_algorithm(algorithm) {
  const Crypto& crypto = Functions();
  m_provider = const_cast<EVP_MD*>(Md(crypto, algorithm));
  EVP_MD_CTX* context = crypto.context_new();
  if (context == nullptr) AfxThrowMemoryException();
  if (crypto.init(context, static_cast<const EVP_MD*>(m_provider), nullptr) != 1) {
    crypto.context_free(context);
    AfxThrowNotSupportedException();
  }
  m_state = context;
}

// Only a constructed hash is destroyed, and only once the functions are loaded.
PlatformHash::~PlatformHash() { LoadedCrypto()->context_free(static_cast<EVP_MD_CTX*>(m_state)); }

void PlatformHash::Add(const unsigned char* bytes, std::size_t count) {
  if (LoadedCrypto()->update(static_cast<EVP_MD_CTX*>(m_state), bytes, count) != 1) {
    AfxThrowNotSupportedException();
  }
}

void PlatformHash::Finish(unsigned char* digest) {
  unsigned char bytes[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (LoadedCrypto()->finish(static_cast<EVP_MD_CTX*>(m_state), bytes, &length) != 1) {
    AfxThrowNotSupportedException();
  }
  if (length != PlatformDigestBytes(m_algorithm)) AfxThrowNotSupportedException();
  std::copy(bytes, bytes + length, digest);
}
