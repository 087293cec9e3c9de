// The SHA-2 compression functions of FIPS 180-4 in plain C++, on 32-bit words (SHA-224 and
// SHA-256) and 64-bit words (the SHA-512 family). Everything is inlined into its caller, so that
// each file that includes this one compiles the rounds for the instructions it targets (the
// portable code in sha2.cpp, the BMI2 rotations in sha2_x86.cpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace sha2_rounds {

// The first 32 bits of the fractional parts of the cube roots of the first 64 primes.
inline constexpr uint32_t kK256[64] = {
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
inline constexpr uint64_t kK512[80] = {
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

template <typename Word>
[[gnu::always_inline]] constexpr Word Rotr(Word x, int n) {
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

// Big sigma with rotations k[0] < k[1] < k[2]. Where a rotation overwrites its operand, rotating
// a sum of rotations saves two copies of x; where it leaves it in place (BMI2), three independent
// rotations are fewer steps in a row.
template <typename Word, bool kRotationKeepsOperand>
[[gnu::always_inline]] inline Word BigSigma(Word x, const int (&k)[3]) {
  if constexpr (kRotationKeepsOperand) {
    return Rotr(x, k[0]) ^ Rotr(x, k[1]) ^ Rotr(x, k[2]);
  } else {
    return Rotr(
        static_cast<Word>(x ^ Rotr(static_cast<Word>(x ^ Rotr(x, k[2] - k[1])), k[1] - k[0])),
        k[0]);
  }
}

// Round `t` of the compression function. The eight working variables stay in their slots of
// `v`: rather than moving seven of them each round, the slot that plays `a` moves down by one.
// The sixteen latest schedule words are in `w`, word t at t mod 16. `bc` holds b ^ c, which
// the majority function takes from the round before (its a ^ b).
template <typename Word, bool kRotationKeepsOperand, int t>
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
  const Word t1 =
      v[h] + BigSigma<Word, kRotationKeepsOperand>(v[e], C::kBig1) + ch + C::kK[t] + w[i];
  const Word ab = v[a] ^ v[b];
  const Word maj = (ab & bc) ^ v[b];  // (a & b) | (a & c) | (b & c)
  bc = ab;
  v[d] += t1;
  v[h] = t1 + BigSigma<Word, kRotationKeepsOperand>(v[a], C::kBig0) + maj;
}

// Every round, unrolled: the rounds' constants and the slots of the variables and schedule
// words are then fixed.
template <typename Word, bool kRotationKeepsOperand, int... t>
[[gnu::always_inline]] inline void Rounds(Word (&v)[8], Word (&w)[16], const unsigned char* block,
                                          std::integer_sequence<int, t...>) {
  Word bc = v[1] ^ v[2];
  (Round<Word, kRotationKeepsOperand, t>(v, w, bc, block), ...);
}

// Runs the compression function over `count` whole blocks (64 or 128 bytes) at `blocks`,
// updating the eight chaining words at `state` (a to h). `kRotationKeepsOperand` where the
// target's rotation instruction does not overwrite its operand.
template <typename Word, bool kRotationKeepsOperand>
[[gnu::always_inline]] inline void Compress(Word* state, const unsigned char* blocks,
                                            std::size_t count) {
  constexpr std::size_t kBlockBytes = 16 * sizeof(Word);
  for (; count > 0; --count, blocks += kBlockBytes) {
    Word v[8], w[16];
    std::copy(state, state + 8, v);
    Rounds<Word, kRotationKeepsOperand>(v, w, blocks,
                                        std::make_integer_sequence<int, Counts<Word>::kRounds>{});
    for (int i = 0; i < 8; ++i) state[i] += v[i];
  }
}

}  // namespace sha2_rounds
