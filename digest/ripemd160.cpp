#include "digest/ripemd160.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Which message word each of the 80 steps adds, in the left line and the right line.
constexpr unsigned char kLeftWord[80] = {
    0, 1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12, 13, 14, 15,  //
    7, 4,  13, 1,  10, 6,  15, 3,  12, 0, 9,  5,  2,  14, 11, 8,   //
    3, 10, 14, 4,  9,  15, 8,  1,  2,  7, 0,  6,  13, 11, 5,  12,  //
    1, 9,  11, 10, 0,  8,  12, 4,  13, 3, 7,  15, 14, 5,  6,  2,   //
    4, 0,  5,  9,  7,  12, 2,  10, 14, 1, 3,  8,  11, 6,  15, 13};
constexpr unsigned char kRightWord[80] = {
    5,  14, 7,  0, 9, 2,  11, 4,  13, 6,  15, 8,  1,  10, 3,  12,  //
    6,  11, 3,  7, 0, 13, 5,  10, 14, 15, 8,  12, 4,  9,  1,  2,   //
    15, 5,  1,  3, 7, 14, 6,  9,  11, 8,  12, 2,  10, 0,  4,  13,  //
    8,  6,  4,  1, 3, 11, 15, 0,  5,  12, 2,  13, 9,  7,  10, 14,  //
    12, 15, 10, 4, 1, 5,  8,  7,  6,  2,  13, 14, 0,  3,  9,  11};

// By how many bits each step rotates, in the left line and the right line.
constexpr unsigned char kLeftShift[80] = {
    11, 14, 15, 12, 5,  8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,   //
    7,  6,  8,  13, 11, 9,  7,  15, 7,  12, 15, 9,  11, 7,  13, 12,  //
    11, 13, 6,  7,  14, 9,  13, 15, 14, 8,  13, 6,  5,  12, 7,  5,   //
    11, 12, 14, 15, 14, 15, 9,  8,  9,  14, 5,  6,  8,  6,  5,  12,  //
    9,  15, 5,  11, 6,  8,  13, 12, 5,  12, 13, 14, 11, 8,  5,  6};
constexpr unsigned char kRightShift[80] = {
    8,  9,  9,  11, 13, 15, 15, 5,  7,  7,  8,  11, 14, 14, 12, 6,   //
    9,  13, 15, 7,  12, 8,  9,  11, 7,  7,  12, 7,  6,  15, 13, 11,  //
    9,  7,  15, 11, 8,  6,  6,  14, 12, 13, 5,  14, 13, 13, 7,  5,   //
    15, 5,  8,  11, 14, 14, 6,  14, 6,  9,  12, 9,  12, 5,  15, 8,   //
    8,  5,  12, 9,  12, 5,  14, 6,  8,  13, 6,  5,  15, 13, 11, 11};

// The constant added in each round, in the left line and the right line.
constexpr uint32_t kLeftAdd[5] = {0x00000000, 0x5a827999, 0x6ed9eba1, 0x8f1bbcdc, 0xa953fd4e};
constexpr uint32_t kRightAdd[5] = {0x50a28be6, 0x5c4dd124, 0x6d703ef3, 0x7a6d76e9, 0x00000000};

constexpr uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The five boolean functions f1 to f5 (n 0 to 4).
template <int n>
[[gnu::always_inline]] inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) {
  if constexpr (n == 0) return x ^ y ^ z;
  if constexpr (n == 1) return ((y ^ z) & x) ^ z;  // (x & y) | (~x & z)
  if constexpr (n == 2) return (x | ~y) ^ z;
  if constexpr (n == 3) return ((x ^ y) & z) ^ y;  // (x & z) | (y & ~z)
  if constexpr (n == 4) return x ^ (y | ~z);
}

// Step `j` of one line: the left line takes the functions in order, the right in reverse. The
// five variables stay in their slots of `v`: rather than moving four of them each step, the slot
// that plays A moves down by one.
template <int j, bool kLeft>
[[gnu::always_inline]] inline void Step(uint32_t (&v)[5], const uint32_t (&x)[16]) {
  constexpr int a = (5 - j % 5) % 5, b = (a + 1) % 5, c = (a + 2) % 5, d = (a + 3) % 5;
  constexpr int e = (a + 4) % 5;
  constexpr int round = j / 16;
  constexpr uint32_t k = kLeft ? kLeftAdd[round] : kRightAdd[round];
  constexpr int word = kLeft ? kLeftWord[j] : kRightWord[j];
  constexpr int shift = kLeft ? kLeftShift[j] : kRightShift[j];
  v[a] =
      Rotl(v[a] + F < kLeft ? round : 4 - round > (v[b], v[c], v[d]) + x[word] + k, shift) + v[e];
  v[c] = Rotl(v[c], 10);
}

// Every step of both lines, unrolled and interleaved, so that one line's step can run while the
// other's waits.
template <int... j>
[[gnu::always_inline]] inline void Steps(uint32_t (&left)[5], uint32_t (&right)[5],
                                         const uint32_t (&x)[16],
                                         std::integer_sequence<int, j...>) {
  ((Step<j, true>(left, x), Step<j, false>(right, x)), ...);
}

void Compress(uint32_t* state, const unsigned char* blocks, std::size_t count) {
  for (; count > 0; --count, blocks += 64) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
      const unsigned char* p = blocks + 4 * i;
      x[i] = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    }
    uint32_t left[5], right[5];
    std::copy(state, state + 5, left);
    std::copy(state, state + 5, right);
    Steps(left, right, x, std::make_integer_sequence<int, 80>{});
    // After 80 steps the slot of A is back at 0.
    const uint32_t t = state[1] + left[2] + right[3];
    state[1] = state[2] + left[3] + right[4];
    state[2] = state[3] + left[4] + right[0];
    state[3] = state[4] + left[0] + right[1];
    state[4] = state[0] + left[1] + right[2];
    state[0] = t;
  }
}

void StoreLittle(uint32_t w, unsigned char* p) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(w >> (8 * i));
}

}  // namespace

Ripemd160Engine::Ripemd160Engine()
    : m_state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0} {}

void Ripemd160Engine::Add(const unsigned char* data, std::size_t count) {
  m_length += count;
  if (m_pending_count > 0) {
    const std::size_t n = std::min(count, 64 - m_pending_count);
    std::memcpy(m_pending + m_pending_count, data, n);
    m_pending_count += n;
    data += n;
    count -= n;
    if (m_pending_count < 64) return;
    Compress(m_state, m_pending, 1);
    m_pending_count = 0;
  }
  if (count >= 64) {
    Compress(m_state, data, count / 64);
    data += count / 64 * 64;
    count %= 64;
  }
  std::memcpy(m_pending, data, count);
  m_pending_count = count;
}

void Ripemd160Engine::Finish(unsigned char* digest) {
  // As MD4: a 1 bit, zeros, and the length in bits, little-endian, in the last 8 bytes.
  m_pending[m_pending_count++] = 0x80;
  if (m_pending_count > 56) {
    std::memset(m_pending + m_pending_count, 0, 64 - m_pending_count);
    Compress(m_state, m_pending, 1);
    m_pending_count = 0;
  }
  std::memset(m_pending + m_pending_count, 0, 56 - m_pending_count);
  const uint64_t bits = m_length << 3;
  StoreLittle(static_cast<uint32_t>(bits), m_pending + 56);
  StoreLittle(static_cast<uint32_t>(bits >> 32), m_pending + 60);
  Compress(m_state, m_pending, 1);
  for (int i = 0; i < 5; ++i) StoreLittle(m_state[i], digest + 4 * i);
}
