// The 64-bit bit count across the carry out of its low word: 2^29 bytes, 2^32 bits. Each case
// hashes half a GiB, several seconds under the sanitizers, hence a program of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "digest/md5.h"
#include "tests/support/hex.h"

namespace {

std::string hex_digest(Md5State& s) {
  unsigned char d[16];
  md5_end(s, d);
  return support::Hex(d, sizeof d);
}

// 2^29 bytes are 2^32 bits: the low word wraps to 0 and the high word takes the 1, whether the
// bits arrive in one call (n >> 29) or as the carry out of many small additions.
constexpr size_t kHalfGiB = size_t{1} << 29;
constexpr const char* kHalfGiBZerosMd5 = "aa559b4e3523a6c931f08f4df52d58f2";

TEST(Md5, HalfGiBInOneCallCarriesIntoHighWord) {
  std::vector<unsigned char> zeros(kHalfGiB);
  Md5State s;
  md5_begin(s);
  md5_add(s, zeros.data(), static_cast<int32_t>(zeros.size()));
  EXPECT_EQ(0u, s.bit_count_low);
  EXPECT_EQ(1u, s.bit_count_high);
  EXPECT_EQ(kHalfGiBZerosMd5, hex_digest(s));
}

TEST(Md5, HalfGiBInKiBChunksCarriesIntoHighWord) {
  const std::vector<unsigned char> zeros(1024);
  Md5State s;
  md5_begin(s);
  for (size_t done = 0; done < kHalfGiB; done += zeros.size())
    md5_add(s, zeros.data(), static_cast<int32_t>(zeros.size()));
  EXPECT_EQ(0u, s.bit_count_low);
  EXPECT_EQ(1u, s.bit_count_high);
  EXPECT_EQ(kHalfGiBZerosMd5, hex_digest(s));
}

}  // namespace
