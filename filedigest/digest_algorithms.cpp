#include "filedigest/digest_algorithms.h"

#include "digest/md5_engine.h"
#include "filedigest/platform_hash.h"
#include "framework/exceptions.h"

namespace {

std::unique_ptr<DigestEngine> MakeMd5(std::size_t) { return std::make_unique<Md5Engine>(); }

template <PlatformAlgorithm kAlgorithm>
std::unique_ptr<DigestEngine> MakePlatform(std::size_t) {
  return std::make_unique<PlatformHash>(kAlgorithm);
}

}  // namespace

const std::vector<DigestAlgorithm>& DigestAlgorithms() {
  static const std::vector<DigestAlgorithm> table = {
      {"MD5", 16, 16, MakeMd5, {"md5", "md5sum", "md5sums"}, "md5", "md5sum", "MD5"},
      {"SHA-1",
       20,
       20,
       MakePlatform<PlatformAlgorithm::kSha1>,
       {"sha1", "sha-1", "sha_1", "sha1sum", "sha1sums"},
       "sha1",
       "sha1sum",
       "SHA1"},
      {"SHA-256",
       32,
       32,
       MakePlatform<PlatformAlgorithm::kSha256>,
       {"sha256", "sha-256", "sha_256", "sha2-256", "sha256sum", "sha256sums"},
       "sha256",
       "sha256sum",
       "SHA256"},
      {"SHA-384",
       48,
       48,
       MakePlatform<PlatformAlgorithm::kSha384>,
       {"sha384", "sha-384", "sha_384", "sha2-384", "sha384sum", "sha384sums"},
       "sha384",
       "sha384sum",
       "SHA384"},
      {"SHA-512",
       64,
       64,
       MakePlatform<PlatformAlgorithm::kSha512>,
       {"sha512", "sha-512", "sha_512", "sha2-512", "sha512sum", "sha512sums"},
       "sha512",
       "sha512sum",
       "SHA512"},
  };
  return table;
}

const DigestAlgorithm& Md5Algorithm() { return DigestAlgorithms().front(); }

const DigestAlgorithm* FindCksumAlgorithm(std::string_view name) {
  for (const DigestAlgorithm& algorithm : DigestAlgorithms()) {
    if (algorithm.cksum_name != nullptr && name == algorithm.cksum_name) return &algorithm;
  }
  return nullptr;
}

bool HasLength(const DigestAlgorithm& algorithm, std::size_t bytes) {
  return bytes >= algorithm.fewest_bytes && bytes <= algorithm.bytes;
}

std::string ShownAlgorithmName(const DigestAlgorithm& algorithm, std::size_t bytes) {
  if (algorithm.fewest_bytes == algorithm.bytes) return algorithm.name;
  return std::string(algorithm.name) + "-" + std::to_string(bytes * 8);
}

std::unique_ptr<DigestEngine> MakeDigestEngine(const DigestAlgorithm& algorithm,
                                               std::size_t bytes) {
  if (algorithm.make == nullptr || !HasLength(algorithm, bytes)) AfxThrowNotSupportedException();
  return algorithm.make(bytes);
}
