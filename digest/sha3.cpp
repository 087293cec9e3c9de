#include "digest/sha3.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstring>

namespace {

using std::uint64_t;

constexpr int kRounds = 24;

// rho's rotation of lane (x, y), at x + 5 * y: lane (1, 0) takes 1, and each next lane along
// the walk (x, y) -> (y, 2x + 3y) the next triangular number, modulo 64.
constexpr std::array<int, 25> kRho = [] {
  std::array<int, 25> rho{};
  int x = 1, y = 0;
  for (int t = 0; t < 24; ++t) {
    rho[x + 5 * y] = (t + 1) * (t + 2) / 2 % 64;
    const int next_y = (2 * x + 3 * y) % 5;
    x = y;
    y = next_y;
  }
  return rho;
}();

// iota's constant of each round: bits 2^j - 1 (j = 0..6) from the degree-8 linear feedback
// shift register x^8 + x^6 + x^5 + x^4 + 1, seven steps per round.
constexpr std::array<uint64_t, kRounds> kRoundConstants = [] {
  std::array<uint64_t, kRounds> constants{};
  unsigned r = 1;  // the register's bit i is its output after i more steps
  for (int round = 0; round < kRounds; ++round) {
    for (int j = 0; j < 7; ++j) {
      if (r & 1) constants[round] |= uint64_t{1} << ((1 << j) - 1);
      r = ((r << 1) ^ ((r & 0x80) ? 0x71 : 0)) & 0xff;
    }
  }
  return constants;
}();

// A little-endian lane: one load where the machine is little-endian.
uint64_t Load64(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native != std::endian::little) {
    v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  }
  return v;
}

// The lane that pi moves to (X, Y), after theta's column parity `d` and rho's rotation: it comes
// from (X + 3Y, X).
template <int X, int Y>
inline uint64_t Moved(const uint64_t* a, const uint64_t* d) {
  constexpr int x = (X + 3 * Y) % 5;
  constexpr int from = x + 5 * X;
  return std::rotl(a[from] ^ d[x], kRho[from]);
}

// chi over row Y of the moved lanes, into `e`.
template <int Y>
inline void ChiRow(const uint64_t* a, const uint64_t* d, uint64_t* e) {
  const uint64_t b0 = Moved<0, Y>(a, d);
  const uint64_t b1 = Moved<1, Y>(a, d);
  const uint64_t b2 = Moved<2, Y>(a, d);
  const uint64_t b3 = Moved<3, Y>(a, d);
  const uint64_t b4 = Moved<4, Y>(a, d);
  e[5 * Y + 0] = b0 ^ (~b1 & b2);
  e[5 * Y + 1] = b1 ^ (~b2 & b3);
  e[5 * Y + 2] = b2 ^ (~b3 & b4);
  e[5 * Y + 3] = b3 ^ (~b4 & b0);
  e[5 * Y + 4] = b4 ^ (~b0 & b1);
}

// One round (theta, rho, pi, chi, iota) from `a` into `e`. Written out, so that every index is
// a constant and the compiler keeps the lanes in registers where it can.
[[gnu::always_inline]] inline void Round(const uint64_t* a, uint64_t* e, uint64_t constant) {
  const uint64_t c0 = a[0] ^ a[5] ^ a[10] ^ a[15] ^ a[20];
  const uint64_t c1 = a[1] ^ a[6] ^ a[11] ^ a[16] ^ a[21];
  const uint64_t c2 = a[2] ^ a[7] ^ a[12] ^ a[17] ^ a[22];
  const uint64_t c3 = a[3] ^ a[8] ^ a[13] ^ a[18] ^ a[23];
  const uint64_t c4 = a[4] ^ a[9] ^ a[14] ^ a[19] ^ a[24];
  const uint64_t d[5] = {c4 ^ std::rotl(c1, 1), c0 ^ std::rotl(c2, 1), c1 ^ std::rotl(c3, 1),
                         c2 ^ std::rotl(c4, 1), c3 ^ std::rotl(c0, 1)};
  ChiRow<0>(a, d, e);
  ChiRow<1>(a, d, e);
  ChiRow<2>(a, d, e);
  ChiRow<3>(a, d, e);
  ChiRow<4>(a, d, e);
  e[0] ^= constant;
}

// XORs each of `blocks` blocks of `rate_lanes` lanes at `data` into the state and permutes it.
void Absorb(uint64_t* lanes, const unsigned char* data, std::size_t blocks,
            std::size_t rate_lanes) {
  // Local copies, which the compiler may keep in registers; the two alternate as source and
  // destination of the rounds.
  uint64_t a[25], e[25];
  std::memcpy(a, lanes, sizeof a);
  for (; blocks > 0; --blocks, data += 8 * rate_lanes) {
    for (std::size_t i = 0; i < rate_lanes; ++i) a[i] ^= Load64(data + 8 * i);
    for (int round = 0; round < kRounds; round += 2) {
      Round(a, e, kRoundConstants[round]);
      Round(e, a, kRoundConstants[round + 1]);
    }
  }
  std::memcpy(lanes, a, sizeof a);
}

}  // namespace

Sha3Engine::Sha3Engine(std::size_t digest_bytes)
    : m_lanes{},
      m_pending{},
      m_fill(0),
      m_rate(200 - 2 * digest_bytes),
      m_digest_bytes(digest_bytes) {
  assert(digest_bytes == 28 || digest_bytes == 32 || digest_bytes == 48 || digest_bytes == 64);
}

void Sha3Engine::Add(const unsigned char* data, std::size_t count) {
  if (count == 0) return;
  if (m_fill > 0) {
    const std::size_t take = count < m_rate - m_fill ? count : m_rate - m_fill;
    std::memcpy(m_pending + m_fill, data, take);
    m_fill += take;
    data += take;
    count -= take;
    if (m_fill < m_rate) return;
    Absorb(m_lanes, m_pending, 1, m_rate / 8);
    m_fill = 0;
  }
  const std::size_t blocks = count / m_rate;
  if (blocks > 0) Absorb(m_lanes, data, blocks, m_rate / 8);
  m_fill = count - blocks * m_rate;
  std::memcpy(m_pending, data + blocks * m_rate, m_fill);
}

void Sha3Engine::Finish(unsigned char* digest) {
  // The SHA-3 suffix 01, then pad10*1, in the bit order where a byte's first bit is its least
  // significant: 0x06 after the message, 0x80 in the block's last byte (both in one byte when
  // the message leaves a single byte free).
  std::memset(m_pending + m_fill, 0, m_rate - m_fill);
  m_pending[m_fill] ^= 0x06;
  m_pending[m_rate - 1] ^= 0x80;
  Absorb(m_lanes, m_pending, 1, m_rate / 8);
  // Every digest is shorter than the rate: one squeeze.
  for (std::size_t i = 0; i < m_digest_bytes; ++i)
    digest[i] = static_cast<unsigned char>(m_lanes[i / 8] >> (8 * (i % 8)));
}
