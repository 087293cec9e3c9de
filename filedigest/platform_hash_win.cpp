// PlatformHash on Windows: CNG (bcrypt.dll, present since Vista), loaded from the system folder.
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include "filedigest/platform_hash.h"
#include "framework/text/exceptions.h"

namespace {

const wchar_t* AlgorithmId(PlatformAlgorithm algorithm) {
  switch (algorithm) {
    case PlatformAlgorithm::kSha1:
      return BCRYPT_SHA1_ALGORITHM;
    case PlatformAlgorithm::kSha256:
      return BCRYPT_SHA256_ALGORITHM;
    case PlatformAlgorithm::kSha384:
      return BCRYPT_SHA384_ALGORITHM;
    case PlatformAlgorithm::kSha512:
      return BCRYPT_SHA512_ALGORITHM;
  }
  return nullptr;
}

bool Failed(NTSTATUS status) { return status < 0; }

// CNG's calls, from bcrypt.dll loaded by its full path in the system folder on first use: a
// static import would be loaded before the program restricts its DLL search, from its own folder
// first (a Downloads folder), since bcrypt.dll is not one of the DLLs that Windows always takes
// from the system folder.
struct Cng {
  decltype(&BCryptOpenAlgorithmProvider) open_algorithm_provider;
  decltype(&BCryptCloseAlgorithmProvider) close_algorithm_provider;
  decltype(&BCryptCreateHash) create_hash;
  decltype(&BCryptHashData) hash_data;
  decltype(&BCryptFinishHash) finish_hash;
  decltype(&BCryptDestroyHash) destroy_hash;
};

template <typename Function>
bool Find(HMODULE dll, const char* name, Function* function) {
  // Through void (*)(): the one cast between function pointer types that GCC does not warn of.
  *function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(dll, name)));
  return *function != nullptr;
}

// Null when bcrypt.dll or one of its calls cannot be had; loaded once, kept for the process.
const Cng* LoadCng() {
  static const Cng* const cng = []() -> const Cng* {
    wchar_t path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    static const wchar_t kName[] = L"\\bcrypt.dll";
    if (length == 0 || length + sizeof kName / sizeof kName[0] > MAX_PATH) return nullptr;
    lstrcpyW(path + length, kName);
    HMODULE dll = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (dll == nullptr) return nullptr;
    static Cng loaded;
    if (!Find(dll, "BCryptOpenAlgorithmProvider", &loaded.open_algorithm_provider) ||
        !Find(dll, "BCryptCloseAlgorithmProvider", &loaded.close_algorithm_provider) ||
        !Find(dll, "BCryptCreateHash", &loaded.create_hash) ||
        !Find(dll, "BCryptHashData", &loaded.hash_data) ||
        !Find(dll, "BCryptFinishHash", &loaded.finish_hash) ||
        !Find(dll, "BCryptDestroyHash", &loaded.destroy_hash)) {
      return nullptr;
    }
    return &loaded;
  }();
  return cng;
}

const Cng& TheCng() {
  const Cng* cng = LoadCng();
  if (cng == nullptr) AfxThrowNotSupportedException();
  return *cng;
}

}  // namespace

PlatformHash::PlatformHash(PlatformAlgorithm algorithm) : m_algorithm(algorithm) {
  const Cng& cng = TheCng();
  BCRYPT_ALG_HANDLE provider = nullptr;
  if (Failed(cng.open_algorithm_provider(&provider, AlgorithmId(algorithm), nullptr, 0))) {
    AfxThrowNotSupportedException();
  }
  // The hash object's memory is CNG's own (null buffer), as Windows 7 and later allow.
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (Failed(cng.create_hash(provider, &hash, nullptr, 0, nullptr, 0, 0))) {
    cng.close_algorithm_provider(provider, 0);
    AfxThrowNotSupportedException();
  }
  m_provider = provider;
  m_state = hash;
}

PlatformHash::~PlatformHash() {
  // Made only once CNG was loaded.
  if (m_state != nullptr) TheCng().destroy_hash(m_state);
  if (m_provider != nullptr) TheCng().close_algorithm_provider(m_provider, 0);
}

void PlatformHash::Add(const unsigned char* bytes, std::size_t count) {
  // BCryptHashData takes a 32-bit count; the reader's chunks are far smaller.
  while (count > 0) {
    const ULONG part = count > 0x40000000 ? 0x40000000 : static_cast<ULONG>(count);
    if (Failed(TheCng().hash_data(m_state, const_cast<PUCHAR>(bytes), part, 0))) {
      AfxThrowNotSupportedException();
    }
    bytes += part;
    count -= part;
  }
}

void PlatformHash::Finish(unsigned char* digest) {
  const ULONG bytes = static_cast<ULONG>(PlatformDigestBytes(m_algorithm));
  if (Failed(TheCng().finish_hash(m_state, digest, bytes, 0))) AfxThrowNotSupportedException();
}
