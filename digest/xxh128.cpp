/*
 * Turns a message that arrives in runs of any length into 16 bytes, by a method chosen from its
 * total length. Add keeps the newest bytes in m_buffer and passes older 64-byte stripes to
 * Stripes, which mixes them into eight accumulators. Finish hashes the held bytes directly through
 * Short up to 240 bytes; past that it accumulates what is left and merges the accumulators twice,
 * once for each half of the digest. That path alters m_acc, so after Finish the object can neither
 * take more input nor finish again.
 */
#include "digest/xxh128.h"

#include <bit>
#include <cstring>

#include "digest/wide_multiply.h"

namespace {

constexpr uint64_t kPrime32_1 = 0x9E3779B1u;
constexpr uint64_t kPrime32_2 = 0x85EBCA77u;
constexpr uint64_t kPrime32_3 = 0xC2B2AE3Du;
constexpr uint64_t kPrime64_1 = 0x9E3779B185EBCA87u;
constexpr uint64_t kPrime64_2 = 0xC2B2AE3D27D4EB4Fu;
constexpr uint64_t kPrime64_3 = 0x165667B19E3779F9u;
constexpr uint64_t kPrime64_4 = 0x85EBCA77C2B2AE63u;
constexpr uint64_t kPrime64_5 = 0x27D4EB2F165667C5u;
constexpr uint64_t kPrimeMx1 = 0x165667919E3779F9u;
constexpr uint64_t kPrimeMx2 = 0x9FB21C651E98DF25u;

// Read as little-endian words at any byte offset, not only multiples of 8. The highest read ends
// exactly at byte 192, in Scramble, so a larger offset anywhere would run off the table.
constexpr unsigned char kSecret[192] = {
    0xb8, 0xfe, 0x6c, 0x39, 0x23, 0xa4, 0x4b, 0xbe, 0x7c, 0x01, 0x81, 0x2c, 0xf7, 0x21, 0xad, 0x1c,
    0xde, 0xd4, 0x6d, 0xe9, 0x83, 0x90, 0x97, 0xdb, 0x72, 0x40, 0xa4, 0xa4, 0xb7, 0xb3, 0x67, 0x1f,
    0xcb, 0x79, 0xe6, 0x4e, 0xcc, 0xc0, 0xe5, 0x78, 0x82, 0x5a, 0xd0, 0x7d, 0xcc, 0xff, 0x72, 0x21,
    0xb8, 0x08, 0x46, 0x74, 0xf7, 0x43, 0x24, 0x8e, 0xe0, 0x35, 0x90, 0xe6, 0x81, 0x3a, 0x26, 0x4c,
    0x3c, 0x28, 0x52, 0xbb, 0x91, 0xc3, 0x00, 0xcb, 0x88, 0xd0, 0x65, 0x8b, 0x1b, 0x53, 0x2e, 0xa3,
    0x71, 0x64, 0x48, 0x97, 0xa2, 0x0d, 0xf9, 0x4e, 0x38, 0x19, 0xef, 0x46, 0xa9, 0xde, 0xac, 0xd8,
    0xa8, 0xfa, 0x76, 0x3f, 0xe3, 0x9c, 0x34, 0x3f, 0xf9, 0xdc, 0xbb, 0xc7, 0xc7, 0x0b, 0x4f, 0x1d,
    0x8a, 0x51, 0xe0, 0x4b, 0xcd, 0xb4, 0x59, 0x31, 0xc8, 0x9f, 0x7e, 0xc9, 0xd9, 0x78, 0x73, 0x64,
    0xea, 0xc5, 0xac, 0x83, 0x34, 0xd3, 0xeb, 0xc3, 0xc5, 0x81, 0xa0, 0xff, 0xfa, 0x13, 0x63, 0xeb,
    0x17, 0x0d, 0xdd, 0x51, 0xb7, 0xf0, 0xda, 0x49, 0xd3, 0x16, 0x55, 0x26, 0x29, 0xd4, 0x68, 0x9e,
    0x2b, 0x16, 0xbe, 0x58, 0x7d, 0x47, 0xa1, 0xfc, 0x8f, 0xf8, 0xb8, 0xd1, 0x7a, 0xd0, 0x31, 0xce,
    0x45, 0xcb, 0x3a, 0x8f, 0x95, 0x16, 0x04, 0x28, 0xaf, 0xd7, 0xfb, 0xca, 0xbb, 0x4b, 0x40, 0x7e,
};
constexpr std::size_t kSecretLen = sizeof kSecret;
constexpr std::size_t kStripeLen = 64;
// (192 - 64) / 8 = 16 stripes, or 1024 bytes of input: each stripe moves its 64-byte key window on
// by 8, and the last window starts at 120.
constexpr unsigned kStripesPerBlock = (kSecretLen - 64) / 8;

inline uint32_t Swap32(uint32_t x) {
  return (x >> 24) | ((x >> 8) & 0xFF00u) | ((x << 8) & 0xFF0000u) | (x << 24);
}

inline uint64_t Swap64(uint64_t x) {
  return static_cast<uint64_t>(Swap32(static_cast<uint32_t>(x))) << 32 |
         Swap32(static_cast<uint32_t>(x >> 32));
}

// memcpy allows an unaligned address, and the swap makes a big-endian machine produce the same
// digest.
inline uint64_t Read64(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = Swap64(v);
  return v;
}

inline uint32_t Read32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = Swap32(v);
  return v;
}

inline uint64_t Secret64(std::size_t offset) { return Read64(kSecret + offset); }
inline uint32_t Secret32(std::size_t offset) { return Read32(kSecret + offset); }

inline uint32_t Rotl32(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Xors the halves of the product: 2^32 times 2^33 is 2^65, low 0 and high 2, so 2. A zero factor
// gives 0 whatever the other is, which is why callers also add raw input elsewhere.
inline uint64_t Fold(uint64_t a, uint64_t b) {
  const wide_multiply::Product p = wide_multiply::Multiply(a, b);
  return p.low ^ p.high;
}

uint64_t Avalanche(uint64_t x) {
  x ^= x >> 37;
  x *= kPrimeMx1;
  return x ^ (x >> 32);
}

// Same pattern as Avalanche with other shifts and primes; only the forms for 0 to 3 bytes use it,
// and the two cannot be exchanged.
uint64_t AvalancheXxh64(uint64_t x) {
  x ^= x >> 33;
  x *= kPrime64_2;
  x ^= x >> 29;
  x *= kPrime64_3;
  return x ^ (x >> 32);
}

struct Hash128 {
  uint64_t low;
  uint64_t high;
};

Hash128 Empty() {
  return {AvalancheXxh64(Secret64(64) ^ Secret64(72)), AvalancheXxh64(Secret64(80) ^ Secret64(88))};
}

Hash128 OneToThree(const unsigned char* in, std::size_t len) {
  // Last byte, length, first byte, middle byte, from the lowest up: "abc" gives 0x62610363. With
  // one byte all three positions are the same byte, and the length tells such inputs apart.
  const uint32_t combined = static_cast<uint32_t>(in[len - 1]) | static_cast<uint32_t>(len) << 8 |
                            static_cast<uint32_t>(in[0]) << 16 |
                            static_cast<uint32_t>(in[len >> 1]) << 24;
  const uint64_t low = static_cast<uint64_t>(Secret32(0) ^ Secret32(4)) ^ combined;
  const uint64_t high =
      static_cast<uint64_t>(Secret32(8) ^ Secret32(12)) ^ Rotl32(Swap32(combined), 13);
  return {AvalancheXxh64(low), AvalancheXxh64(high)};
}

Hash128 FourToEight(const unsigned char* in, std::size_t len) {
  // The two reads overlap below 8 bytes: for 5 they cover bytes 0-3 and 1-4.
  const uint64_t combined = Read32(in) | static_cast<uint64_t>(Read32(in + len - 4)) << 32;
  const uint64_t value = (Secret64(16) ^ Secret64(24)) ^ combined;
  // The length has to enter here: four and five equal bytes give the same `combined`. Adding a
  // multiple of 4 also keeps the multiplier odd.
  const wide_multiply::Product p = wide_multiply::Multiply(value, kPrime64_1 + (len << 2));
  const uint64_t high = p.high + (p.low << 1);
  uint64_t low = p.low ^ (high >> 3);
  low ^= low >> 35;
  low *= kPrimeMx2;
  low ^= low >> 28;
  return {low, Avalanche(high)};
}

Hash128 NineToSixteen(const unsigned char* in, std::size_t len) {
  const uint64_t first = Read64(in);
  const uint64_t last = Read64(in + len - 8);
  const uint64_t val1 = (Secret64(32) ^ Secret64(40)) ^ first ^ last;
  const uint64_t val2 = (Secret64(48) ^ Secret64(56)) ^ last;
  const wide_multiply::Product p = wide_multiply::Multiply(val1, kPrime64_1);
  // len - 1 is 8 to 15 here, so the shifted length occupies bits 54 to 57 and none of it is lost.
  uint64_t low = p.low + (static_cast<uint64_t>(len - 1) << 54);
  uint64_t high = p.high + (val2 & 0xFFFFFFFF00000000u) + (val2 & 0xFFFFFFFFu) * kPrime32_2;
  // Must come before `high` is multiplied below: `low` takes its value from this stage.
  low ^= Swap64(high);
  const wide_multiply::Product q = wide_multiply::Multiply(low, kPrime64_2);
  return {Avalanche(q.low), Avalanche(q.high + high * kPrime64_2)};
}

// The two accumulators of 17 to 240 bytes.
struct MidState {
  uint64_t acc0;
  uint64_t acc1;

  // Two 16-byte pieces of input against 32 bytes of the secret at `offset` (seed 0).
  void MixTwo(const unsigned char* d1, const unsigned char* d2, std::size_t offset) {
    acc0 += Fold(Read64(d1) ^ Secret64(offset), Read64(d1 + 8) ^ Secret64(offset + 8));
    acc1 += Fold(Read64(d2) ^ Secret64(offset + 16), Read64(d2 + 8) ^ Secret64(offset + 24));
    // Each accumulator also takes the other's piece unmultiplied, so a piece still counts when its
    // Fold comes to 0.
    acc0 ^= Read64(d2) + Read64(d2 + 8);
    acc1 ^= Read64(d1) + Read64(d1 + 8);
  }

  Hash128 Final(std::size_t len) const {
    const uint64_t high = acc0 * kPrime64_1 + acc1 * kPrime64_4 + len * kPrime64_2;
    return {Avalanche(acc0 + acc1), 0 - Avalanche(high)};
  }
};

Hash128 SeventeenTo128(const unsigned char* in, std::size_t len) {
  // For 100 bytes, 99 >> 5 is 3, so i runs from 3 to 0 and the pairs start at 48 and 36, 32 and
  // 52, 16 and 68, 0 and 84. The pieces may overlap, but no byte is missed.
  MidState s{len * kPrime64_1, 0};
  // Pairs of pieces from both ends inwards, the innermost pair first.
  for (std::size_t i = ((len - 1) >> 5) + 1; i-- > 0;)
    s.MixTwo(in + 16 * i, in + len - 16 * i - 16, 32 * i);
  return s.Final(len);
}

Hash128 From129To240(const unsigned char* in, std::size_t len) {
  MidState s{len * kPrime64_1, 0};
  for (std::size_t i = 0; i < 4; ++i) s.MixTwo(in + 32 * i, in + 32 * i + 16, 32 * i);
  s.acc0 = Avalanche(s.acc0);
  s.acc1 = Avalanche(s.acc1);
  // Whole 32-byte pairs after the first 128 bytes, with the secret started again at offset 3. At
  // 200 bytes i is 4 and 5, covering bytes 128 to 191; below 160 the loop does nothing.
  for (std::size_t i = 4; i < len >> 5; ++i)
    s.MixTwo(in + 32 * i, in + 32 * i + 16, (i - 4) * 32 + 3);
  // The last 32 bytes, later piece first, even where the loop has already mixed some of them; this
  // covers a tail shorter than a pair.
  s.MixTwo(in + len - 16, in + len - 32, 103);
  return s.Final(len);
}

// The order of the tests matters: each form reads from both ends and relies on the minimum length
// that the earlier tests leave it.
Hash128 Short(const unsigned char* in, std::size_t len) {
  if (len == 0) return Empty();
  if (len <= 3) return OneToThree(in, len);
  if (len <= 8) return FourToEight(in, len);
  if (len <= 16) return NineToSixteen(in, len);
  if (len <= 128) return SeventeenTo128(in, len);
  return From129To240(in, len);
}

// One stripe against 64 bytes of the secret at `secret`.
inline void Accumulate(uint64_t acc[8], const unsigned char* stripe, const unsigned char* secret) {
  for (int i = 0; i < 8; ++i) {
    const uint64_t data = Read64(stripe + 8 * i);
    const uint64_t key = data ^ Read64(secret + 8 * i);
    // The raw word goes to the neighbouring lane (0 with 1, 2 with 3), so it is not lost when the
    // product below is 0.
    acc[i ^ 1] += data;
    acc[i] += (key & 0xFFFFFFFFu) * (key >> 32);
  }
}

void Scramble(uint64_t acc[8]) {
  // Uses the secret's last 64 bytes, from offset 128.
  for (int i = 0; i < 8; ++i) {
    acc[i] ^= acc[i] >> 47;
    acc[i] ^= Secret64(kSecretLen - 64 + 8 * i);
    acc[i] *= kPrime32_1;
  }
}

uint64_t FinalMerge(const uint64_t acc[8], uint64_t init, std::size_t offset) {
  uint64_t result = init;
  for (int i = 0; i < 4; ++i)
    result += Fold(acc[2 * i] ^ Secret64(offset + 16 * i),
                   acc[2 * i + 1] ^ Secret64(offset + 16 * i + 8));
  return Avalanche(result);
}

void StoreBigEndian(unsigned char* p, uint64_t v) {
  for (int i = 7; i >= 0; --i, v >>= 8) p[i] = static_cast<unsigned char>(v);
}

}  // namespace

Xxh128Engine::Xxh128Engine()
    : m_acc{kPrime32_3, kPrime64_1, kPrime64_2, kPrime64_3,
            kPrime64_4, kPrime32_2, kPrime64_5, kPrime32_1} {}

void Xxh128Engine::Stripes(const unsigned char* data, std::size_t count) {
  // In a local copy the accumulators can stay in registers: the input, being bytes, might
  // otherwise alias the member.
  uint64_t acc[8];
  std::memcpy(acc, m_acc, sizeof acc);
  while (count > 0) {
    // Stops at the end of the block. With 4 stripes taken and 20 given, the runs are 12, a
    // scramble, then 8. m_block_stripes is below 16 on entry, so a run is never empty.
    const std::size_t run =
        count < kStripesPerBlock - m_block_stripes ? count : kStripesPerBlock - m_block_stripes;
    for (std::size_t n = 0; n < run; ++n)
      Accumulate(acc, data + n * kStripeLen, kSecret + 8 * (m_block_stripes + n));
    data += run * kStripeLen;
    count -= run;
    m_block_stripes += static_cast<unsigned>(run);
    if (m_block_stripes == kStripesPerBlock) {
      Scramble(acc);
      m_block_stripes = 0;
    }
  }
  std::memcpy(m_acc, acc, sizeof acc);
}

void Xxh128Engine::Add(const unsigned char* data, std::size_t count) {
  m_total += count;
  unsigned char* const held = m_buffer + 64;
  if (m_held + count <= kHeld) {
    // An empty run may come with a null pointer, which memcpy does not allow even for zero bytes.
    if (count > 0) std::memcpy(held + m_held, data, count);
    m_held += count;
    return;
  }
  // More follows the held bytes: all their stripes can go.
  if (m_held > 0) {
    // The test above failed, so `count` exceeds `fill` and at least one byte remains afterwards:
    // with 200 held and 100 added, 56 fill the buffer and 44 remain.
    const std::size_t fill = kHeld - m_held;
    std::memcpy(held + m_held, data, fill);
    data += fill;
    count -= fill;
    Stripes(held, kHeld / kStripeLen);
    std::memcpy(m_buffer, held + kHeld - 64, 64);
    m_held = 0;
  }
  // Every stripe of the input but the one holding its last byte.
  const std::size_t stripes = (count - 1) / kStripeLen;
  if (stripes > 0) {
    Stripes(data, stripes);
    std::memcpy(m_buffer, data + stripes * kStripeLen - 64, 64);
    data += stripes * kStripeLen;
    count -= stripes * kStripeLen;
  }
  // Between 1 and 64 bytes remain, so m_held is never 0 once the buffer has been emptied; Finish
  // subtracts 1 from it.
  std::memcpy(held, data, count);
  m_held = count;
}

void Xxh128Engine::Finish(unsigned char* digest) {
  const unsigned char* const held = m_buffer + 64;
  Hash128 h;
  // The total is compared, not m_held. At 240 bytes or fewer the buffer has never been emptied, so
  // it still holds the whole message.
  if (m_total <= 240) {
    h = Short(held, static_cast<std::size_t>(m_total));
  } else {
    Stripes(held, (m_held - 1) / kStripeLen);
    // With fewer than 64 bytes held this starts in the saved bytes before them: 10 held means 54
    // saved ones. Bytes already accumulated may count again, under a key at offset 121 that no
    // ordinary stripe uses.
    Accumulate(m_acc, held + m_held - 64, kSecret + kSecretLen - 71);
    // The same accumulators give both halves; different secret offsets and starting values, each
    // made from the length, set them apart.
    h = {FinalMerge(m_acc, m_total * kPrime64_1, 11),
         FinalMerge(m_acc, ~(m_total * kPrime64_2), kSecretLen - 75)};
  }
  StoreBigEndian(digest, h.high);
  StoreBigEndian(digest + 8, h.low);
}
