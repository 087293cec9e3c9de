// The engine against OpenSSL's MD5 on random messages, fed in random runs from random
// addresses. The seed is fixed, so a failure repeats.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "digest/md5.h"

namespace {

std::vector<unsigned char> openssl_md5(const unsigned char* data, size_t n) {
  std::vector<unsigned char> d(16);
  unsigned int len = 0;
  EXPECT_EQ(1, EVP_Digest(data, n, d.data(), &len, EVP_md5(), nullptr));
  EXPECT_EQ(16u, len);
  return d;
}

TEST(Md5OpenSsl, RandomLengthsSplitsAndOffsets) {
  std::mt19937 rng(20261215);
  auto below = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };

  for (int i = 0; i < 3000; ++i) {
    // Mostly short messages, where block boundaries and padding are dense; some long ones.
    const size_t length = below(8) == 0 ? below(20000) : below(300);
    const size_t offset = below(16);
    std::vector<unsigned char> buffer(offset + length);
    for (size_t k = offset; k < buffer.size(); ++k) buffer[k] = static_cast<unsigned char>(rng());
    const unsigned char* message = buffer.data() + offset;

    // Runs of random size: small ones around the block size, or up to the whole message.
    Md5State s;
    md5_begin(s);
    size_t at = 0;
    while (at < length) {
      const size_t limit = below(2) == 0 ? 130 : length + 1;
      const size_t n = std::min(below(limit), length - at);
      md5_add(s, message + at, static_cast<int32_t>(n));
      at += n;
    }
    std::vector<unsigned char> digest(16);
    md5_end(s, digest.data());

    ASSERT_EQ(openssl_md5(message, length), digest)
        << "case " << i << ": length " << length << ", offset " << offset;
  }
}

}  // namespace
