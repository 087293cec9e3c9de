// MD5 (RFC 1321). The 64 steps are written out in full; each step is arranged so that only
// the round function waits on b: a + X[k] + T[i] is summed while b is still being computed,
// which keeps the critical path at the bound of plain x86-64 code (about 4.5 cycles a byte).
#include "digest/md5.h"

#include <bit>
#include <cstring>

const unsigned char md5_padding[64] = {0x80};

namespace {

// Word k of a block, least significant byte first. memcpy is the defined-behaviour load for
// any alignment; on x86 it compiles to one plain load.
inline uint32_t load_le32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

inline void store_le32(unsigned char* p, uint32_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}

// F as d ^ (b & (c ^ d)): c ^ d does not wait on b.
#define MD5_F(a, b, c, d, x, t, s) \
  a += (x) + (t);                  \
  a += (d) ^ ((b) & ((c) ^ (d)));  \
  a = std::rotl(a, s) + (b);

// G as (c & ~d) + (b & d): the two terms share no bits, so + serves for |, and only b & d
// waits on b.
#define MD5_G(a, b, c, d, x, t, s) \
  a += (x) + (t);                  \
  a += (c) & ~(d);                 \
  a += (b) & (d);                  \
  a = std::rotl(a, s) + (b);

#define MD5_H(a, b, c, d, x, t, s) \
  a += (x) + (t);                  \
  a += ((c) ^ (d)) ^ (b);          \
  a = std::rotl(a, s) + (b);

// I as c ^ (b | ~d): ~d is ready before b.
#define MD5_I(a, b, c, d, x, t, s) \
  a += (x) + (t);                  \
  a += (c) ^ ((b) | ~(d));         \
  a = std::rotl(a, s) + (b);

// Folds one 64-byte block, at any address, into the chaining words. Always inlined, so that
// md5_add's loop over whole blocks can keep the words in registers (see there).
[[gnu::always_inline]] inline void md5_block(Md5State& state, const unsigned char* block) {
#define X(k) load_le32(block + 4 * (k))
  uint32_t a = state.chain[0];
  uint32_t b = state.chain[1];
  uint32_t c = state.chain[2];
  uint32_t d = state.chain[3];

  MD5_F(a, b, c, d, X(0), 0xd76aa478, 7)
  MD5_F(d, a, b, c, X(1), 0xe8c7b756, 12)
  MD5_F(c, d, a, b, X(2), 0x242070db, 17)
  MD5_F(b, c, d, a, X(3), 0xc1bdceee, 22)
  MD5_F(a, b, c, d, X(4), 0xf57c0faf, 7)
  MD5_F(d, a, b, c, X(5), 0x4787c62a, 12)
  MD5_F(c, d, a, b, X(6), 0xa8304613, 17)
  MD5_F(b, c, d, a, X(7), 0xfd469501, 22)
  MD5_F(a, b, c, d, X(8), 0x698098d8, 7)
  MD5_F(d, a, b, c, X(9), 0x8b44f7af, 12)
  MD5_F(c, d, a, b, X(10), 0xffff5bb1, 17)
  MD5_F(b, c, d, a, X(11), 0x895cd7be, 22)
  MD5_F(a, b, c, d, X(12), 0x6b901122, 7)
  MD5_F(d, a, b, c, X(13), 0xfd987193, 12)
  MD5_F(c, d, a, b, X(14), 0xa679438e, 17)
  MD5_F(b, c, d, a, X(15), 0x49b40821, 22)

  MD5_G(a, b, c, d, X(1), 0xf61e2562, 5)
  MD5_G(d, a, b, c, X(6), 0xc040b340, 9)
  MD5_G(c, d, a, b, X(11), 0x265e5a51, 14)
  MD5_G(b, c, d, a, X(0), 0xe9b6c7aa, 20)
  MD5_G(a, b, c, d, X(5), 0xd62f105d, 5)
  MD5_G(d, a, b, c, X(10), 0x02441453, 9)
  MD5_G(c, d, a, b, X(15), 0xd8a1e681, 14)
  MD5_G(b, c, d, a, X(4), 0xe7d3fbc8, 20)
  MD5_G(a, b, c, d, X(9), 0x21e1cde6, 5)
  MD5_G(d, a, b, c, X(14), 0xc33707d6, 9)
  MD5_G(c, d, a, b, X(3), 0xf4d50d87, 14)
  MD5_G(b, c, d, a, X(8), 0x455a14ed, 20)
  MD5_G(a, b, c, d, X(13), 0xa9e3e905, 5)
  MD5_G(d, a, b, c, X(2), 0xfcefa3f8, 9)
  MD5_G(c, d, a, b, X(7), 0x676f02d9, 14)
  MD5_G(b, c, d, a, X(12), 0x8d2a4c8a, 20)

  MD5_H(a, b, c, d, X(5), 0xfffa3942, 4)
  MD5_H(d, a, b, c, X(8), 0x8771f681, 11)
  MD5_H(c, d, a, b, X(11), 0x6d9d6122, 16)
  MD5_H(b, c, d, a, X(14), 0xfde5380c, 23)
  MD5_H(a, b, c, d, X(1), 0xa4beea44, 4)
  MD5_H(d, a, b, c, X(4), 0x4bdecfa9, 11)
  MD5_H(c, d, a, b, X(7), 0xf6bb4b60, 16)
  MD5_H(b, c, d, a, X(10), 0xbebfbc70, 23)
  MD5_H(a, b, c, d, X(13), 0x289b7ec6, 4)
  MD5_H(d, a, b, c, X(0), 0xeaa127fa, 11)
  MD5_H(c, d, a, b, X(3), 0xd4ef3085, 16)
  MD5_H(b, c, d, a, X(6), 0x04881d05, 23)
  MD5_H(a, b, c, d, X(9), 0xd9d4d039, 4)
  MD5_H(d, a, b, c, X(12), 0xe6db99e5, 11)
  MD5_H(c, d, a, b, X(15), 0x1fa27cf8, 16)
  MD5_H(b, c, d, a, X(2), 0xc4ac5665, 23)

  MD5_I(a, b, c, d, X(0), 0xf4292244, 6)
  MD5_I(d, a, b, c, X(7), 0x432aff97, 10)
  MD5_I(c, d, a, b, X(14), 0xab9423a7, 15)
  MD5_I(b, c, d, a, X(5), 0xfc93a039, 21)
  MD5_I(a, b, c, d, X(12), 0x655b59c3, 6)
  MD5_I(d, a, b, c, X(3), 0x8f0ccc92, 10)
  MD5_I(c, d, a, b, X(10), 0xffeff47d, 15)
  MD5_I(b, c, d, a, X(1), 0x85845dd1, 21)
  MD5_I(a, b, c, d, X(8), 0x6fa87e4f, 6)
  MD5_I(d, a, b, c, X(15), 0xfe2ce6e0, 10)
  MD5_I(c, d, a, b, X(6), 0xa3014314, 15)
  MD5_I(b, c, d, a, X(13), 0x4e0811a1, 21)
  MD5_I(a, b, c, d, X(4), 0xf7537e82, 6)
  MD5_I(d, a, b, c, X(11), 0xbd3af235, 10)
  MD5_I(c, d, a, b, X(2), 0x2ad7d2bb, 15)
  MD5_I(b, c, d, a, X(9), 0xeb86d391, 21)
#undef X

  state.chain[0] += a;
  state.chain[1] += b;
  state.chain[2] += c;
  state.chain[3] += d;
}

}  // namespace

void md5_begin(Md5State& state) {
  state.bit_count_low = 0;
  state.bit_count_high = 0;
  state.chain[0] = 0x67452301;
  state.chain[1] = 0xefcdab89;
  state.chain[2] = 0x98badcfe;
  state.chain[3] = 0x10325476;
}

void md5_add(Md5State& state, const void* data, int32_t count) {
  const uint32_t fill = (state.bit_count_low >> 3) & 63;
  if (count <= 0) return;
  auto p = static_cast<const unsigned char*>(data);
  uint32_t n = static_cast<uint32_t>(count);

  // The bit count is updated once for the whole run, with the carry out of the low word.
  const uint32_t bits_low = n << 3;
  state.bit_count_low += bits_low;
  state.bit_count_high += n >> 29;
  if (state.bit_count_low < bits_low) ++state.bit_count_high;

  if (fill > 0) {
    const uint32_t take = n < 64 - fill ? n : 64 - fill;
    std::memcpy(state.pending + fill, p, take);
    if (fill + take < 64) return;
    md5_block(state, state.pending);
    p += take;
    n -= take;
  }
  // Whole blocks are folded in where they lie, never copied. They go through a local record
  // holding only the chain: the compiler must assume that the input bytes may alias `state`,
  // so through it the chain would be stored and reloaded between blocks, which costs about 4%
  // at 16 KiB; a local whose address never escapes stays in registers.
  if (n >= 64) {
    Md5State local;
    std::memcpy(local.chain, state.chain, sizeof local.chain);
    for (; n >= 64; p += 64, n -= 64) md5_block(local, p);
    std::memcpy(state.chain, local.chain, sizeof local.chain);
  }
  if (n > 0) std::memcpy(state.pending, p, n);
}

void md5_end(Md5State& state, unsigned char digest[16]) {
  // The length field is the bit count before padding, which itself advances the count.
  unsigned char length[8];
  store_le32(length, state.bit_count_low);
  store_le32(length + 4, state.bit_count_high);

  const uint32_t m = state.bit_count_low >> 3;
  const uint32_t padding = ((55u - m) & 63u) + 1u;
  md5_add(state, md5_padding, static_cast<int32_t>(padding));
  md5_add(state, length, 8);

  for (int i = 0; i < 4; ++i) store_le32(digest + 4 * i, state.chain[i]);
}
