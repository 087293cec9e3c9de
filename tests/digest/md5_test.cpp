#include "digest/md5.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Md5, Abc) {
  Md5State s;
  md5_begin(s);
  md5_add(s, "abc", 3);
  unsigned char d[16];
  md5_end(s, d);
  const unsigned char want[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                  0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
  EXPECT_EQ(0, std::memcmp(d, want, 16));
}
