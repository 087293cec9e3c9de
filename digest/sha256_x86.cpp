#include "digest/sha256_x86.h"

#ifdef HASHDROP_SHA256_X86

#include <cpuid.h>
#include <immintrin.h>

namespace sha256_x86 {

namespace {

// The round constants four at a time, as the round instruction adds them to the schedule.
alignas(16) constexpr uint32_t kK[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

#define HASHDROP_SHA_TARGET __attribute__((target("sha,ssse3,sse4.1")))

// Four rounds with schedule words `w` (t to t+3): two per round instruction, each taking the
// low two words of its third operand. `abef` and `cdgh` hold the working variables as the
// instruction wants them (a in the top lane).
HASHDROP_SHA_TARGET inline void FourRounds(__m128i& abef, __m128i& cdgh, __m128i w, int t) {
  __m128i wk = _mm_add_epi32(w, _mm_load_si128(reinterpret_cast<const __m128i*>(kK + t)));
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

}  // namespace

bool Available() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  const bool sha = b & (1u << 29);
  return ssse3 && sse41 && sha;
}

HASHDROP_SHA_TARGET void Compress(uint32_t* state, const unsigned char* blocks, std::size_t count) {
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

}  // namespace sha256_x86

#endif
