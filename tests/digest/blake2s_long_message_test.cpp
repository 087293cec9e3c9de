// BLAKE2s counts bytes in two 32-bit words: past 4 GiB the low word wraps and the high word
// takes the carry. 2^32 + 100 zero bytes, several seconds natively, hence a program of its own.
#include <gtest/gtest.h>

#include <vector>

#include "digest/blake2.h"
#include "tests/support/hex.h"

namespace {

TEST(Blake2sEngine, Past4GiBCarriesIntoHighCountWord) {
  const std::vector<unsigned char> zeros(1 << 20);
  Blake2sEngine engine(32);
  for (int i = 0; i < 4096; ++i) engine.Add(zeros.data(), zeros.size());
  engine.Add(zeros.data(), 100);
  unsigned char digest[32];
  engine.Finish(digest);
  // openssl dgst -blake2s256 of the same bytes.
  EXPECT_EQ("1f45aea82453d60dba7a341c69e458ca28c3d8e834b28068b073e4d6157a66f0",
            support::Hex(digest, sizeof digest));
}

}  // namespace
