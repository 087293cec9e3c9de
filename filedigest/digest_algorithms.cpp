/*
 * Keeps one table of the digest algorithms the program knows, with their lengths, spellings and
 * the function that makes an engine for each, and answers lookups over it. The small factories
 * give engines with different constructors one common signature, so that a row can hold any of
 * them. A caller picks a row, by name or by spelling, and passes it with a length to
 * MakeDigestEngine, which checks both before it calls the row's factory. Rows are handed out by
 * reference or pointer into the table, which is never changed after it is built.
 */
#include "filedigest/digest_algorithms.h"

#include "digest/blake2.h"
#include "digest/blake3.h"
#include "digest/md5_engine.h"
#include "digest/ripemd160.h"
#include "digest/sha2.h"
#include "digest/sha3.h"
#include "digest/xxh128.h"
#include "filedigest/platform_hash.h"
#include "framework/text/exceptions.h"

namespace {

// The length is ignored, as in each factory whose row has a single length: MakeDigestEngine has
// already compared it with the row.
std::unique_ptr<DigestEngine> MakeMd5(std::size_t) { return std::make_unique<Md5Engine>(); }

// The digest length is a template argument, so each instance has the common signature and a row
// can name it directly, as in MakeSha3<28>.
template <std::size_t kBytes>
std::unique_ptr<DigestEngine> MakeSha3(std::size_t) {
  return std::make_unique<Sha3Engine>(kBytes);
}

// The one factory that uses its argument, because the BLAKE2b row covers every length from 1 to 64
// bytes.
std::unique_ptr<DigestEngine> MakeBlake2b(std::size_t bytes) {
  return std::make_unique<Blake2bEngine>(bytes);
}

// The table uses this only with 28, for SHA-224; SHA-256 itself goes through MakePlatform.
template <std::size_t kBytes>
std::unique_ptr<DigestEngine> MakeSha256(std::size_t) {
  return std::make_unique<Sha256Engine>(kBytes);
}

// Serves the truncated forms SHA-512/224 and SHA-512/256; plain SHA-512 goes through MakePlatform.
template <std::size_t kBytes>
std::unique_ptr<DigestEngine> MakeSha512(std::size_t) {
  return std::make_unique<Sha512Engine>(kBytes);
}

std::unique_ptr<DigestEngine> MakeRipemd160(std::size_t) {
  return std::make_unique<Ripemd160Engine>();
}

std::unique_ptr<DigestEngine> MakeBlake3(std::size_t) { return std::make_unique<Blake3Engine>(); }

std::unique_ptr<DigestEngine> MakeXxh128(std::size_t) { return std::make_unique<Xxh128Engine>(); }

// The row is fixed at 32 bytes, so the engine's length is written here instead of being taken from
// the caller.
std::unique_ptr<DigestEngine> MakeBlake2s(std::size_t) {
  return std::make_unique<Blake2sEngine>(32);
}

// PlatformHash is told the algorithm and not a length, so the lengths in the rows that use it must
// agree with the algorithm they name.
template <PlatformAlgorithm kAlgorithm>
std::unique_ptr<DigestEngine> MakePlatform(std::size_t) {
  return std::make_unique<PlatformHash>(kAlgorithm);
}

}  // namespace

// Built on the first call and shared by all later ones. Row order matters: MD5 must stay first for
// Md5Algorithm. In each row the longest length comes before the shortest. A shared spelling is
// settled by length where it can be: "shasum" with 32 bytes fits SHA-256 alone, but "blake2" with
// 32 bytes fits both BLAKE2b and BLAKE2s-256. A row without an engine needs a null factory, which
// is what the other functions test for.
const std::vector<DigestAlgorithm>& DigestAlgorithms() {
  // Each spelling may also be followed by "sum" or "sums" ("sha256sum", "SHA256SUMS"); one that
  // several rows share ("sha3", "shasum") names whichever of them has the digest's length. A row
  // without an engine is an algorithm that HashDrop names but does not compute.
  static const std::vector<DigestAlgorithm> table = {
      {"MD5", 16, 16, MakeMd5, {"md5"}, "md5", "md5sum", "MD5"},
      {"SHA-1",
       20,
       20,
       MakePlatform<PlatformAlgorithm::kSha1>,
       {"sha1", "sha-1", "sha_1", "shasum"},
       "sha1",
       "sha1sum",
       "SHA1"},
      {"SHA-224",
       28,
       28,
       MakeSha256<28>,
       {"sha224", "sha-224", "sha_224", "sha2-224", "sha2_224", "sha2", "sha-2", "shasum"},
       "sha224",
       "sha224sum",
       "SHA224"},
      {"SHA-256",
       32,
       32,
       MakePlatform<PlatformAlgorithm::kSha256>,
       {"sha256", "sha-256", "sha_256", "sha2-256", "sha2_256", "sha2", "sha-2", "shasum"},
       "sha256",
       "sha256sum",
       "SHA256"},
      {"SHA-384",
       48,
       48,
       MakePlatform<PlatformAlgorithm::kSha384>,
       {"sha384", "sha-384", "sha_384", "sha2-384", "sha2_384", "sha2", "sha-2", "shasum"},
       "sha384",
       "sha384sum",
       "SHA384"},
      {"SHA-512",
       64,
       64,
       MakePlatform<PlatformAlgorithm::kSha512>,
       {"sha512", "sha-512", "sha_512", "sha2-512", "sha2_512", "sha2", "sha-2", "shasum"},
       "sha512",
       "sha512sum",
       "SHA512"},
      {"SHA-512/224",
       28,
       28,
       MakeSha512<28>,
       {"sha-512/224", "sha512/224", "sha512_224", "sha512-224", "sha2-512/224", "sha-512-224"},
       nullptr,
       nullptr,
       "SHA512/224"},
      {"SHA-512/256",
       32,
       32,
       MakeSha512<32>,
       {"sha-512/256", "sha512/256", "sha512_256", "sha512-256", "sha2-512/256", "sha-512-256"},
       nullptr,
       nullptr,
       "SHA512/256"},
      {"SHA3-224",
       28,
       28,
       MakeSha3<28>,
       {"sha3-224", "sha3_224", "sha-3-224", "sha3", "sha-3"},
       nullptr,
       nullptr,
       "SHA3-224"},
      {"SHA3-256",
       32,
       32,
       MakeSha3<32>,
       {"sha3-256", "sha3_256", "sha-3-256", "sha3", "sha-3"},
       nullptr,
       nullptr,
       "SHA3-256"},
      {"SHA3-384",
       48,
       48,
       MakeSha3<48>,
       {"sha3-384", "sha3_384", "sha-3-384", "sha3", "sha-3"},
       nullptr,
       nullptr,
       "SHA3-384"},
      {"SHA3-512",
       64,
       64,
       MakeSha3<64>,
       {"sha3-512", "sha3_512", "sha-3-512", "sha3", "sha-3"},
       nullptr,
       nullptr,
       "SHA3-512"},
      // Of many lengths: a name may give it in bits ("BLAKE2b-256", OpenSSL's "BLAKE2B512").
      {"BLAKE2b",
       64,
       1,
       MakeBlake2b,
       {"blake2b", "b2sum", "b2sums", "blake2"},
       "blake2b",
       "b2sum",
       "BLAKE2b"},
      {"BLAKE2s-256",
       32,
       32,
       MakeBlake2s,
       {"blake2s", "blake2s-256", "blake2s256", "blake2s_256", "blake2"},
       nullptr,
       nullptr,
       "BLAKE2s"},
      {"BLAKE3", 32, 32, MakeBlake3, {"blake3", "b3sum", "b3sums"}, nullptr, nullptr, "BLAKE3"},
      {"RIPEMD-160",
       20,
       20,
       MakeRipemd160,
       {"ripemd160", "ripemd-160", "ripemd_160", "ripemd", "rmd160", "rmd-160"},
       nullptr,
       nullptr,
       "RIPEMD160"},
      {"XXH128",
       16,
       16,
       MakeXxh128,
       {"xxh128", "xxh3-128", "xxh3_128", "xxh3128", "xxhash128", "xxhash-128", "xxhash3-128"},
       nullptr,
       nullptr,
       "XXH128"},
      // Named, not computed: a digest given to one of these is never checked as another.
      {"xxHash",
       64,
       1,
       nullptr,
       {"xxhash", "xxh3", "xxh64", "xxh32", "xxhash64", "xxhash32", "xxh3-64", "xxh3_64"},
       nullptr,
       nullptr,
       nullptr},
      {"BLAKE2bp", 64, 1, nullptr, {"blake2bp"}, nullptr, nullptr, nullptr},
      {"BLAKE2sp", 32, 1, nullptr, {"blake2sp"}, nullptr, nullptr, nullptr},
      {"CRC-32", 64, 1, nullptr, {"crc32", "crc-32", "crc"}, nullptr, nullptr, nullptr},
      {"CRC-32C", 64, 1, nullptr, {"crc32c", "crc-32c"}, nullptr, nullptr, nullptr},
      {"CRC-64", 64, 1, nullptr, {"crc64", "crc-64"}, nullptr, nullptr, nullptr},
      {"GOST",
       64,
       1,
       nullptr,
       {"gost", "gost94", "gost-94", "gostr3411", "gost2012"},
       nullptr,
       nullptr,
       nullptr},
      {"Streebog",
       64,
       1,
       nullptr,
       {"streebog", "streebog256", "streebog512"},
       nullptr,
       nullptr,
       nullptr},
      {"SM3", 64, 1, nullptr, {"sm3"}, nullptr, nullptr, nullptr},
      {"Whirlpool", 64, 1, nullptr, {"whirlpool"}, nullptr, nullptr, nullptr},
      {"Tiger", 64, 1, nullptr, {"tiger", "tiger2", "tth"}, nullptr, nullptr, nullptr},
      {"MD4", 64, 1, nullptr, {"md4"}, nullptr, nullptr, nullptr},
      {"MD6", 64, 1, nullptr, {"md6"}, nullptr, nullptr, nullptr},
      {"Keccak-256",
       64,
       1,
       nullptr,
       {"keccak", "keccak256", "keccak-256"},
       nullptr,
       nullptr,
       nullptr},
      {"SHAKE128", 64, 1, nullptr, {"shake128", "shake-128"}, nullptr, nullptr, nullptr},
      {"SHAKE256", 64, 1, nullptr, {"shake256", "shake-256"}, nullptr, nullptr, nullptr},
      {"KangarooTwelve", 64, 1, nullptr, {"k12", "kangarootwelve"}, nullptr, nullptr, nullptr},
      {"SHA-0", 64, 1, nullptr, {"sha0", "sha-0"}, nullptr, nullptr, nullptr},
      {"HAS-160", 64, 1, nullptr, {"has160", "has-160"}, nullptr, nullptr, nullptr},
      {"eD2k", 64, 1, nullptr, {"ed2k"}, nullptr, nullptr, nullptr},
  };
  // Returned by reference, so addresses of rows stay valid between calls; a copy would leave
  // FindCksumAlgorithm's result dangling.
  return table;
}

// Relies on position, not on a search: a row put before MD5 would silently change the result.
const DigestAlgorithm& Md5Algorithm() { return DigestAlgorithms().front(); }

const DigestAlgorithm* FindCksumAlgorithm(std::string_view name) {
  for (const DigestAlgorithm& algorithm : DigestAlgorithms()) {
    // The null test must come first, since comparing a string_view with a null pointer is
    // undefined. The match is exact, including case, and a name that no row has gives null.
    if (algorithm.cksum_name != nullptr && name == algorithm.cksum_name) return &algorithm;
  }
  return nullptr;
}

// Both ends are included. A row of one length accepts just that value, BLAKE2b accepts 1 to 64,
// and 0 fits no row because the smallest lower bound is 1.
bool HasLength(const DigestAlgorithm& algorithm, std::size_t bytes) {
  return bytes >= algorithm.fewest_bytes && bytes <= algorithm.bytes;
}

// Adds the length in bits only where the row allows several: BLAKE2b with 32 bytes becomes
// "BLAKE2b-256", while SHA-256 is returned as it stands and `bytes` is not looked at.
std::string ShownAlgorithmName(const DigestAlgorithm& algorithm, std::size_t bytes) {
  if (algorithm.fewest_bytes == algorithm.bytes) return algorithm.name;
  return std::string(algorithm.name) + "-" + std::to_string(bytes * 8);
}

std::unique_ptr<DigestEngine> MakeDigestEngine(const DigestAlgorithm& algorithm,
                                               std::size_t bytes) {
  // Refuses a row that is named but not computed, and a length outside the row's range, such as 20
  // bytes for MD5. The throw keeps a null factory from being called and a length outside 1 to 64
  // from reaching the BLAKE2b engine.
  if (algorithm.make == nullptr || !HasLength(algorithm, bytes)) AfxThrowNotSupportedException();
  // A new engine on each call, owned by the caller, so two messages never share hashing state.
  return algorithm.make(bytes);
}
