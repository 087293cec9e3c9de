/*
 * Implements the SHA-2 digests as two engines, one over 32-bit words and 64-byte blocks, the other
 * over 64-bit words and 128-byte blocks. A constructor picks the initial state by digest length
 * and stores the compression function of the chosen path in m_compress, through which all later
 * hashing goes. Add counts the bytes and lets Absorb compress whole blocks and keep the rest.
 * Finish lets Pad close the message, then writes the state big-endian and cuts it to the digest
 * length.
 */
#include "digest/sha2.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

#include "digest/sha2_rounds.h"
#include "digest/sha2_x86.h"

namespace {

// Initial hash values. SHA-256's and SHA-512's are the square roots of the first 8 primes,
// SHA-224's and SHA-384's of the next 8 (SHA-224's the low halves), and SHA-512/t's come from
// SHA-512 itself, run from a changed initial value over the name "SHA-512/t".
constexpr uint32_t kInit224[8] = {0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939,
                                  0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4};
constexpr uint32_t kInit256[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
constexpr uint64_t kInit512_224[8] = {0x8c3d37c819544da2, 0x73e1996689dcd4d6, 0x1dfab7ae32ff9c82,
                                      0x679dd514582f9fcf, 0x0f6d2b697bd44da8, 0x77e36f7304c48942,
                                      0x3f9d85a86a1d36c8, 0x1112e6ad91d692a1};
constexpr uint64_t kInit512_256[8] = {0x22312194fc2bf72c, 0x9f555fa3c84c64c2, 0x2393b86b6f53b151,
                                      0x963877195940eabd, 0x96283ee2a88effe3, 0xbe5e1e2553863992,
                                      0x2b0199fc2c85b8aa, 0x0eb72ddc81c52ca2};
constexpr uint64_t kInit384[8] = {0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17,
                                  0x152fecd8f70e5939, 0x67332667ffc00b31, 0x8eb44a8768581511,
                                  0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
constexpr uint64_t kInit512[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                  0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                  0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

template <typename Word>
void StoreBig(Word w, unsigned char* p) {
  // The highest byte goes first: for a 32-bit word the shifts are 24, 16, 8 and 0.
  for (std::size_t i = 0; i < sizeof(Word); ++i)
    p[i] = static_cast<unsigned char>(w >> (8 * (sizeof(Word) - 1 - i)));
}

// Appends `count` bytes at `data` to a message whose unprocessed start of a block is
// `pending` (`pending_count` bytes of `kBlockBytes`), compressing each block as it completes.
template <std::size_t kBlockBytes, typename Compress>
void Absorb(const unsigned char* data, std::size_t count, unsigned char* pending,
            std::size_t& pending_count, const Compress& compress) {
  // `pending_count` is below kBlockBytes on entry and on return. With 64-byte blocks, 10 bytes
  // pending and 200 added, 54 complete the pending block, 128 are compressed in place and 18 are
  // kept.
  if (pending_count > 0) {
    const std::size_t n = std::min(count, kBlockBytes - pending_count);
    std::memcpy(pending + pending_count, data, n);
    pending_count += n;
    data += n;
    count -= n;
    if (pending_count < kBlockBytes) return;
    compress(pending, 1);
    pending_count = 0;
  }
  // All whole blocks go to one call straight from the caller's memory, without a copy.
  if (count >= kBlockBytes) {
    compress(data, count / kBlockBytes);
    data += count / kBlockBytes * kBlockBytes;
    count %= kBlockBytes;
  }
  std::memcpy(pending + pending_count, data, count);
  pending_count += count;
}

// Pads the message (a 1 bit, zeros, then its length in bits, big-endian, in the block's last
// `kLengthBytes` bytes; the length's top 64 bits are those above `length` bytes' bits), and
// compresses the last block or two.
template <std::size_t kBlockBytes, std::size_t kLengthBytes, typename Compress>
void Pad(uint64_t length, unsigned char* pending, std::size_t pending_count,
         const Compress& compress) {
  // There is always room for this byte, since Absorb never leaves a full block pending.
  pending[pending_count++] = 0x80;
  // The marker and the length field must share the last block. With 64-byte blocks and an 8-byte
  // length, 55 pending bytes just fit (56 with the marker), while 56 need a second block.
  if (pending_count > kBlockBytes - kLengthBytes) {
    std::memset(pending + pending_count, 0, kBlockBytes - pending_count);
    compress(pending, 1);
    pending_count = 0;
  }
  std::memset(pending + pending_count, 0, kBlockBytes - pending_count);
  // The bit length is length * 8, which can need 67 bits; this word takes the 3 bits that the
  // shift by 3 below drops. A length of 2^61 bytes gives 1 here and 0 below.
  if constexpr (kLengthBytes > 8) StoreBig<uint64_t>(length >> 61, pending + kBlockBytes - 16);
  StoreBig<uint64_t>(length << 3, pending + kBlockBytes - 8);
  compress(pending, 1);
}

// Gives the portable rounds the plain signature that m_compress points to.
void Sha256Portable(uint32_t* state, const unsigned char* blocks, std::size_t count) {
  sha2_rounds::Compress<uint32_t, false>(state, blocks, count);
}

void Sha512Portable(uint64_t* state, const unsigned char* blocks, std::size_t count) {
  sha2_rounds::Compress<uint64_t, false>(state, blocks, count);
}

bool HasPathOfEither(Sha2Path path, bool sha256) {
  switch (path) {
    case Sha2Path::kPortable:
      return true;
#ifdef HASHDROP_SHA2_X86
    case Sha2Path::kBmi2:
      return sha2_x86::HasBmi2();
    case Sha2Path::kShaInstructions:
      // This path exists for SHA-256 only, so the SHA-512 engine falls back to BMI2 or portable
      // code.
      return sha256 && sha2_x86::HasShaInstructions();
#endif
    // In a build without HASHDROP_SHA2_X86 both x86 paths end here, which leaves FastestOfEither
    // with kPortable.
    default:
      return false;
  }
}

// The fastest path of this processor, looked up once.
template <bool kSha256>
Sha2Path FastestOfEither() {
  // The static is initialised once, even with concurrent first calls, and each value of kSha256
  // has its own. The order of the tests is the order of preference.
  static const Sha2Path fastest = HasPathOfEither(Sha2Path::kShaInstructions, kSha256)
                                      ? Sha2Path::kShaInstructions
                                  : HasPathOfEither(Sha2Path::kBmi2, kSha256) ? Sha2Path::kBmi2
                                                                              : Sha2Path::kPortable;
  return fastest;
}

}  // namespace

Sha2Path Sha256Engine::FastestPath() { return FastestOfEither<true>(); }

bool Sha256Engine::HasPath(Sha2Path path) { return HasPathOfEither(path, true); }

Sha256Engine Sha256Engine::OnPathForTest(std::size_t digest_bytes, Sha2Path path) {
  return Sha256Engine(digest_bytes, path);
}

Sha256Engine::Sha256Engine(std::size_t digest_bytes) : Sha256Engine(digest_bytes, FastestPath()) {}

Sha256Engine::Sha256Engine(std::size_t digest_bytes, Sha2Path path)
    : m_digest_bytes(digest_bytes), m_compress(Sha256Portable) {
  // Finish copies `digest_bytes` bytes out of a 32-byte buffer, so the length must be one of these
  // two.
  assert(digest_bytes == 28 || digest_bytes == 32);
  // The path must be available on this processor, because m_compress is later called with no
  // further check.
  assert(HasPath(path));
#ifdef HASHDROP_SHA2_X86
  // kPortable matches neither test and keeps the function set in the initialiser list.
  if (path == Sha2Path::kShaInstructions) m_compress = sha2_x86::Sha256OnSha;
  if (path == Sha2Path::kBmi2) m_compress = sha2_x86::Sha256OnBmi2;
#endif
  const uint32_t* init = digest_bytes == 28 ? kInit224 : kInit256;
  std::copy(init, init + 8, m_state);
}

void Sha256Engine::Add(const unsigned char* data, std::size_t count) {
  m_length += count;
  Absorb<64>(
      data, count, m_pending, m_pending_count,
      [this](const unsigned char* blocks, std::size_t n) { m_compress(m_state, blocks, n); });
}

void Sha256Engine::Finish(unsigned char* digest) {
  Pad<64, 8>(
      m_length, m_pending, m_pending_count,
      [this](const unsigned char* blocks, std::size_t n) { m_compress(m_state, blocks, n); });
  // The whole state is written here first, so `digest` needs room for only m_digest_bytes; SHA-224
  // leaves out the last word.
  unsigned char out[32];
  for (int i = 0; i < 8; ++i) StoreBig(m_state[i], out + 4 * i);
  std::memcpy(digest, out, m_digest_bytes);
}

Sha2Path Sha512Engine::FastestPath() { return FastestOfEither<false>(); }

bool Sha512Engine::HasPath(Sha2Path path) { return HasPathOfEither(path, false); }

Sha512Engine Sha512Engine::OnPathForTest(std::size_t digest_bytes, Sha2Path path) {
  return Sha512Engine(digest_bytes, path);
}

Sha512Engine::Sha512Engine(std::size_t digest_bytes) : Sha512Engine(digest_bytes, FastestPath()) {}

Sha512Engine::Sha512Engine(std::size_t digest_bytes, Sha2Path path)
    : m_digest_bytes(digest_bytes), m_compress(Sha512Portable) {
  // This also rules out kShaInstructions, which HasPath refuses for this engine, so only BMI2
  // needs a test below.
  assert(HasPath(path));
#ifdef HASHDROP_SHA2_X86
  if (path == Sha2Path::kBmi2) m_compress = sha2_x86::Sha512OnBmi2;
#endif
  const uint64_t* init = kInit512;
  // Each length has its own initial state, so a shorter digest is not a prefix of the SHA-512
  // digest of the same message.
  switch (digest_bytes) {
    case 28:
      init = kInit512_224;
      break;
    case 32:
      init = kInit512_256;
      break;
    case 48:
      init = kInit384;
      break;
    default:
      assert(digest_bytes == 64);
  }
  std::copy(init, init + 8, m_state);
}

void Sha512Engine::Add(const unsigned char* data, std::size_t count) {
  m_length += count;
  Absorb<128>(
      data, count, m_pending, m_pending_count,
      [this](const unsigned char* blocks, std::size_t n) { m_compress(m_state, blocks, n); });
}

void Sha512Engine::Finish(unsigned char* digest) {
  // The length field is 16 bytes here, so the padding spills into a second block from 112 pending
  // bytes on.
  Pad<128, 16>(
      m_length, m_pending, m_pending_count,
      [this](const unsigned char* blocks, std::size_t n) { m_compress(m_state, blocks, n); });
  unsigned char out[64];
  for (int i = 0; i < 8; ++i) StoreBig(m_state[i], out + 8 * i);
  // The cut is made in bytes because it can fall inside a word: 28 bytes are three and a half
  // 64-bit words.
  std::memcpy(digest, out, m_digest_bytes);
}
