// The full 128-bit product of two 64-bit numbers, which XXH3 folds and splits: the compiler's
// 128-bit integers where it has them, else four 32-bit products.
#pragma once

#include <cstdint>

namespace wide_multiply {

struct Product {
  uint64_t low;
  uint64_t high;
};

// From 32-bit halves, for every compiler.
inline Product Portable(uint64_t a, uint64_t b) {
  const uint64_t a_lo = a & 0xFFFFFFFFu, a_hi = a >> 32;
  const uint64_t b_lo = b & 0xFFFFFFFFu, b_hi = b >> 32;
  const uint64_t lo_lo = a_lo * b_lo;
  const uint64_t hi_lo = a_hi * b_lo;
  const uint64_t lo_hi = a_lo * b_hi;
  const uint64_t hi_hi = a_hi * b_hi;
  // At most 2 (2^32 - 1) + (2^32 - 1)^2 = 2^64 - 1: the middle column cannot overflow.
  const uint64_t cross = (lo_lo >> 32) + (hi_lo & 0xFFFFFFFFu) + lo_hi;
  return {(cross << 32) | (lo_lo & 0xFFFFFFFFu), (hi_lo >> 32) + (cross >> 32) + hi_hi};
}

// The fastest form this compiler offers.
inline Product Multiply(uint64_t a, uint64_t b) {
#ifdef __SIZEOF_INT128__
  const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  return {static_cast<uint64_t>(p), static_cast<uint64_t>(p >> 64)};
#else
  return Portable(a, b);
#endif
}

}  // namespace wide_multiply
