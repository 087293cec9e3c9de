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

// Lanes kept complemented between rounds, so that chi's "not b and c" mostly folds into one
// AND or OR of the stored values: of the 25 complements that chi takes per round, 7 remain with
// these five lanes (found by search over masks). Theta and rho carry the complements through,
// and every flag below is a constant, so that each lane's formula is chosen at compile time.
constexpr std::uint32_t kComplemented = 1u << 1 | 1u << 5 | 1u << 6 | 1u << 10 | 1u << 23;

constexpr bool Complemented(int lane) { return (kComplemented >> lane) & 1; }

// Whether column x's parity, and so theta's C[x], is held complemented.
constexpr bool ParityComplemented(int x) {
  bool flag = false;
  for (int y = 0; y < 5; ++y) flag ^= Complemented(x + 5 * y);
  return flag;
}

// Whether theta's D[x] = C[x - 1] ^ rotl(C[x + 1], 1) is held complemented.
constexpr bool DComplemented(int x) {
  return ParityComplemented((x + 4) % 5) ^ ParityComplemented((x + 1) % 5);
}

// The source of the lane that pi moves to (X, Y): lane (X + 3Y, X).
constexpr int Source(int X, int Y) { return (X + 3 * Y) % 5 + 5 * X; }

// Whether the lane moved to (X, Y) arrives complemented.
constexpr bool MovedComplemented(int X, int Y) {
  return Complemented(Source(X, Y)) ^ DComplemented((X + 3 * Y) % 5);
}

// The lane that pi moves to (X, Y), after theta's column parity `d` and rho's rotation.
template <int X, int Y>
inline uint64_t Moved(const uint64_t* a, const uint64_t* d) {
  constexpr int from = Source(X, Y);
  return std::rotl(a[from] ^ d[(X + 3 * Y) % 5], kRho[from]);
}

// chi at (X, Y): b0 ^ (~b1 & b2) of the moved lanes b of row Y, given and written with their
// complements held.
template <int X, int Y>
inline uint64_t Chi(const uint64_t* b) {
  constexpr bool f0 = MovedComplemented(X, Y);
  constexpr bool f1 = MovedComplemented((X + 1) % 5, Y);
  constexpr bool f2 = MovedComplemented((X + 2) % 5, Y);
  constexpr bool want = Complemented(X + 5 * Y);
  const uint64_t b0 = b[X], b1 = b[(X + 1) % 5], b2 = b[(X + 2) % 5];
  // t is ~b1 & b2 itself, or (when t_complemented) its complement.
  uint64_t t;
  bool t_complemented;
  if constexpr (f1 && !f2) {
    t = b1 & b2;
    t_complemented = false;
  } else if constexpr (!f1 && f2) {
    t = b1 | b2;
    t_complemented = true;
  } else if constexpr (f0 != want) {  // one complement either way: the one that fits the output
    t = f1 ? ~b1 | b2 : b1 | ~b2;
    t_complemented = true;
  } else {
    t = f1 ? b1 & ~b2 : ~b1 & b2;
    t_complemented = false;
  }
  const uint64_t out = b0 ^ t;
  return (f0 ^ t_complemented) == want ? out : ~out;
}

// chi over row Y of the moved lanes, into `e`.
template <int Y>
inline void ChiRow(const uint64_t* a, const uint64_t* d, uint64_t* e) {
  const uint64_t b[5] = {Moved<0, Y>(a, d), Moved<1, Y>(a, d), Moved<2, Y>(a, d), Moved<3, Y>(a, d),
                         Moved<4, Y>(a, d)};
  e[5 * Y + 0] = Chi<0, Y>(b);
  e[5 * Y + 1] = Chi<1, Y>(b);
  e[5 * Y + 2] = Chi<2, Y>(b);
  e[5 * Y + 3] = Chi<3, Y>(b);
  e[5 * Y + 4] = Chi<4, Y>(b);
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
  for (int i = 0; i < 25; ++i)
    if (Complemented(i)) a[i] = ~a[i];
  for (; blocks > 0; --blocks, data += 8 * rate_lanes) {
    for (std::size_t i = 0; i < rate_lanes; ++i) a[i] ^= Load64(data + 8 * i);
    for (int round = 0; round < kRounds; round += 2) {
      Round(a, e, kRoundConstants[round]);
      Round(e, a, kRoundConstants[round + 1]);
    }
  }
  for (int i = 0; i < 25; ++i)
    if (Complemented(i)) a[i] = ~a[i];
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
