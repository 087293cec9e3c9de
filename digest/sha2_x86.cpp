#include "digest/sha2_x86.h"

#ifdef HASHDROP_SHA2_X86

#include <cpuid.h>
#include <immintrin.h>

#include "digest/sha2_rounds.h"

namespace sha2_x86 {

namespace {

#define HASHDROP_SHA_TARGET __attribute__((target("sha,ssse3,sse4.1")))

// Four rounds with schedule words `w` (t to t+3) and their round constants: two per round
// instruction, each taking the low two words of its third operand. `abef` and `cdgh` hold the
// working variables as the instruction wants them (a in the top lane).
HASHDROP_SHA_TARGET inline void FourRounds(__m128i& abef, __m128i& cdgh, __m128i w, int t) {
  __m128i wk =
      _mm_add_epi32(w, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sha2_rounds::kK256 + t)));
  cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
  wk = _mm_shuffle_epi32(wk, 0x0e);
  abef = _mm_sha256rnds2_epu32(abef, cdgh, wk);
}

// Schedule words t to t+3 from the four groups before them (t-16 to t-1): msg1 adds small
// sigma 0 of t-15.., the align brings in t-7.., and msg2 adds small sigma 1 of t-2...
HASHDROP_SHA_TARGET inline __m128i Next(__m128i w16, __m128i w12, __m128i w8, __m128i w4) {
  const __m128i x = _mm_add_epi32(_mm_sha256msg1_epu32(w16, w12), _mm_alignr_epi8(w4, w8, 4));
  return _mm_sha256msg2_epu32(x, w4);
}

// Leaf 7's EBX bit `bit` (structured extended features).
bool Leaf7Bit(unsigned bit) {
  unsigned a, b, c, d;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & (1u << bit));
}

// Leaf 1's ECX bit `bit` (the SSE extensions).
bool Leaf1Bit(unsigned bit) {
  unsigned a, b, c, d;
  return __get_cpuid(1, &a, &b, &c, &d) && (c & (1u << bit));
}

}  // namespace

bool HasShaInstructions() { return Leaf1Bit(9) && Leaf1Bit(19) && Leaf7Bit(29); }

bool HasBmi2() { return Leaf7Bit(8); }

// The portable rounds, inlined here and so compiled with the rotations that leave their operand
// in place (no copy before each rotation).
__attribute__((target("bmi2"))) void Sha256OnBmi2(uint32_t* state, const unsigned char* blocks,
                                                  std::size_t count) {
  sha2_rounds::Compress<uint32_t, true>(state, blocks, count);
}

__attribute__((target("bmi2"))) void Sha512OnBmi2(uint64_t* state, const unsigned char* blocks,
                                                  std::size_t count) {
  sha2_rounds::Compress<uint64_t, true>(state, blocks, count);
}

HASHDROP_SHA_TARGET void Sha256OnSha(uint32_t* state, const unsigned char* blocks,
                                     std::size_t count) {
  // Each 32-bit word of a block is big-endian.
  const __m128i swap = _mm_set_epi64x(0x0c0d0e0f08090a0b, 0x0405060700010203);
  // state a..h as (lanes low to high) f e b a and h g d c.
  const __m128i abcd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  const __m128i efgh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
  const __m128i badc = _mm_shuffle_epi32(abcd, 0xb1);
  const __m128i hgfe = _mm_shuffle_epi32(efgh, 0x1b);
  __m128i abef = _mm_alignr_epi8(badc, hgfe, 8);
  __m128i cdgh = _mm_blend_epi16(hgfe, badc, 0xf0);

  for (; count > 0; --count, blocks += 64) {
    const __m128i abef_before = abef, cdgh_before = cdgh;
    const __m128i* in = reinterpret_cast<const __m128i*>(blocks);
    __m128i w0 = _mm_shuffle_epi8(_mm_loadu_si128(in), swap);
    __m128i w1 = _mm_shuffle_epi8(_mm_loadu_si128(in + 1), swap);
    __m128i w2 = _mm_shuffle_epi8(_mm_loadu_si128(in + 2), swap);
    __m128i w3 = _mm_shuffle_epi8(_mm_loadu_si128(in + 3), swap);
    FourRounds(abef, cdgh, w0, 0);
    FourRounds(abef, cdgh, w1, 4);
    FourRounds(abef, cdgh, w2, 8);
    FourRounds(abef, cdgh, w3, 12);
    for (int t = 16; t < 64; t += 16) {
      w0 = Next(w0, w1, w2, w3);
      FourRounds(abef, cdgh, w0, t);
      w1 = Next(w1, w2, w3, w0);
      FourRounds(abef, cdgh, w1, t + 4);
      w2 = Next(w2, w3, w0, w1);
      FourRounds(abef, cdgh, w2, t + 8);
      w3 = Next(w3, w0, w1, w2);
      FourRounds(abef, cdgh, w3, t + 12);
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
  }

  const __m128i abef_reversed = _mm_shuffle_epi32(abef, 0x1b);  // a b e f
  const __m128i ghcd = _mm_shuffle_epi32(cdgh, 0xb1);           // g h c d
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(abef_reversed, ghcd, 0xf0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(ghcd, abef_reversed, 8));
}

}  // namespace sha2_x86

#endif
