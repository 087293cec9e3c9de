#include "digest/sha2.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

#include "digest/sha256_x86.h"

namespace {

// The first 32 bits of the fractional parts of the cube roots of the first 64 primes.
constexpr uint32_t kK256[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The first 64 bits of the fractional parts of the cube roots of the first 80 primes.
constexpr uint64_t kK512[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817,
};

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
constexpr Word Rotr(Word x, int n) {
  return static_cast<Word>((x >> n) | (x << (sizeof(Word) * 8 - n)));
}

// Written out whole, which the compilers turn into one load and a byte swap.
template <typename Word>
[[gnu::always_inline]] inline Word LoadBig(const unsigned char* p) {
  if constexpr (sizeof(Word) == 4) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
  } else {
    return uint64_t{p[0]} << 56 | uint64_t{p[1]} << 48 | uint64_t{p[2]} << 40 |
           uint64_t{p[3]} << 32 | uint64_t{p[4]} << 24 | uint64_t{p[5]} << 16 |
           uint64_t{p[6]} << 8 | uint64_t{p[7]};
  }
}

template <typename Word>
void StoreBig(Word w, unsigned char* p) {
  for (std::size_t i = 0; i < sizeof(Word); ++i)
    p[i] = static_cast<unsigned char>(w >> (8 * (sizeof(Word) - 1 - i)));
}

// The rotation and shift counts of the four functions (big sigma 0 and 1, small sigma 0 and 1).
template <typename Word>
struct Counts;
template <>
struct Counts<uint32_t> {
  static constexpr int kBig0[3] = {2, 13, 22}, kBig1[3] = {6, 11, 25};
  static constexpr int kSmall0[3] = {7, 18, 3}, kSmall1[3] = {17, 19, 10};
  static constexpr const uint32_t* kK = kK256;
  static constexpr int kRounds = 64;
};
template <>
struct Counts<uint64_t> {
  static constexpr int kBig0[3] = {28, 34, 39}, kBig1[3] = {14, 18, 41};
  static constexpr int kSmall0[3] = {1, 8, 7}, kSmall1[3] = {19, 61, 6};
  static constexpr const uint64_t* kK = kK512;
  static constexpr int kRounds = 80;
};

// Big sigma with rotations k[0] < k[1] < k[2], rotating a sum of rotations rather than x thrice
// (fewer copies of x where rotating overwrites its operand).
template <typename Word>
[[gnu::always_inline]] inline Word BigSigma(Word x, const int (&k)[3]) {
  return Rotr(static_cast<Word>(x ^ Rotr(static_cast<Word>(x ^ Rotr(x, k[2] - k[1])), k[1] - k[0])),
              k[0]);
}

// Round `t` of the compression function. The eight working variables stay in their slots of
// `v`: rather than moving seven of them each round, the slot that plays `a` moves down by one.
// The sixteen latest schedule words are in `w`, word t at t mod 16. `bc` holds b ^ c, which
// the majority function takes from the round before (its a ^ b).
template <typename Word, int t>
[[gnu::always_inline]] inline void Round(Word (&v)[8], Word (&w)[16], Word& bc,
                                         const unsigned char* block) {
  using C = Counts<Word>;
  constexpr int a = (8 - t % 8) % 8, b = (a + 1) % 8, d = (a + 3) % 8;
  constexpr int e = (a + 4) % 8, f = (a + 5) % 8, g = (a + 6) % 8, h = (a + 7) % 8;
  constexpr int i = t % 16;
  if constexpr (t < 16) {
    w[i] = LoadBig<Word>(block + i * sizeof(Word));
  } else {
    const Word w2 = w[(i + 14) % 16], w15 = w[(i + 1) % 16];
    const Word s1 = Rotr(w2, C::kSmall1[0]) ^ Rotr(w2, C::kSmall1[1]) ^ (w2 >> C::kSmall1[2]);
    const Word s0 = Rotr(w15, C::kSmall0[0]) ^ Rotr(w15, C::kSmall0[1]) ^ (w15 >> C::kSmall0[2]);
    w[i] += s1 + w[(i + 9) % 16] + s0;
  }
  const Word ch = ((v[f] ^ v[g]) & v[e]) ^ v[g];
  const Word t1 = v[h] + BigSigma(v[e], C::kBig1) + ch + C::kK[t] + w[i];
  const Word ab = v[a] ^ v[b];
  const Word maj = (ab & bc) ^ v[b];  // (a & b) | (a & c) | (b & c)
  bc = ab;
  v[d] += t1;
  v[h] = t1 + BigSigma(v[a], C::kBig0) + maj;
}

// Every round, unrolled: the rounds' constants and the slots of the variables and schedule
// words are then fixed.
template <typename Word, int... t>
[[gnu::always_inline]] inline void Rounds(Word (&v)[8], Word (&w)[16], const unsigned char* block,
                                          std::integer_sequence<int, t...>) {
  Word bc = v[1] ^ v[2];
  (Round<Word, t>(v, w, bc, block), ...);
}

template <typename Word>
void CompressPortable(Word* state, const unsigned char* blocks, std::size_t count) {
  constexpr std::size_t kBlockBytes = 16 * sizeof(Word);
  for (; count > 0; --count, blocks += kBlockBytes) {
    Word v[8], w[16];
    std::copy(state, state + 8, v);
    Rounds(v, w, blocks, std::make_integer_sequence<int, Counts<Word>::kRounds>{});
    for (int i = 0; i < 8; ++i) state[i] += v[i];
  }
}

// Appends `count` bytes at `data` to a message whose unprocessed start of a block is
// `pending` (`pending_count` bytes of `kBlockBytes`), compressing each block as it completes.
template <std::size_t kBlockBytes, typename Compress>
void Absorb(const unsigned char* data, std::size_t count, unsigned char* pending,
            std::size_t& pending_count, const Compress& compress) {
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
  pending[pending_count++] = 0x80;
  if (pending_count > kBlockBytes - kLengthBytes) {
    std::memset(pending + pending_count, 0, kBlockBytes - pending_count);
    compress(pending, 1);
    pending_count = 0;
  }
  std::memset(pending + pending_count, 0, kBlockBytes - pending_count);
  if constexpr (kLengthBytes > 8) StoreBig<uint64_t>(length >> 61, pending + kBlockBytes - 16);
  StoreBig<uint64_t>(length << 3, pending + kBlockBytes - 8);
  compress(pending, 1);
}

using Compress256 = void (*)(uint32_t*, const unsigned char*, std::size_t);

Compress256 FastestCompress256() {
#ifdef HASHDROP_SHA256_X86
  static const Compress256 fastest =
      sha256_x86::Available() ? sha256_x86::Compress : CompressPortable<uint32_t>;
  return fastest;
#else
  return CompressPortable<uint32_t>;
#endif
}

}  // namespace

Sha256Engine::Sha256Engine(std::size_t digest_bytes)
    : Sha256Engine(digest_bytes, FastestCompress256()) {}

Sha256Engine::Sha256Engine(std::size_t digest_bytes, Compress compress)
    : m_digest_bytes(digest_bytes), m_compress(compress) {
  assert(digest_bytes == 28 || digest_bytes == 32);
  const uint32_t* init = digest_bytes == 28 ? kInit224 : kInit256;
  std::copy(init, init + 8, m_state);
}

Sha256Engine Sha256Engine::PortableForTest(std::size_t digest_bytes) {
  return Sha256Engine(digest_bytes, CompressPortable<uint32_t>);
}

bool Sha256Engine::UsesShaInstructions() {
  return FastestCompress256() != CompressPortable<uint32_t>;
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
  unsigned char out[32];
  for (int i = 0; i < 8; ++i) StoreBig(m_state[i], out + 4 * i);
  std::memcpy(digest, out, m_digest_bytes);
}

Sha512Engine::Sha512Engine(std::size_t digest_bytes) : m_digest_bytes(digest_bytes) {
  const uint64_t* init = kInit512;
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
  Absorb<128>(data, count, m_pending, m_pending_count,
              [this](const unsigned char* blocks, std::size_t n) {
                CompressPortable<uint64_t>(m_state, blocks, n);
              });
}

void Sha512Engine::Finish(unsigned char* digest) {
  Pad<128, 16>(m_length, m_pending, m_pending_count,
               [this](const unsigned char* blocks, std::size_t n) {
                 CompressPortable<uint64_t>(m_state, blocks, n);
               });
  unsigned char out[64];
  for (int i = 0; i < 8; ++i) StoreBig(m_state[i], out + 8 * i);
  std::memcpy(digest, out, m_digest_bytes);
}
