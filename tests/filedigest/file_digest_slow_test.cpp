// A sparse file of more than 4 GiB against md5sum: the bit count crosses 32 bits and the
// file offset crosses 4 GiB.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "filedigest/file_digest.h"
#include "tests/support/hex.h"
#include "tests/support/scratch.h"

namespace {

std::string Md5sumText(const std::string& path) {
  std::string command = "md5sum '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  char hex[33] = {};
  size_t n = fread(hex, 1, 32, pipe);
  pclose(pipe);
  if (n != 32) return "";
  return support::ShownDigest(hex);
}

TEST(ComputeFileDigestSlow, SparseFileOverFourGiBMatchesMd5sum) {
  scratch::Folder folder;
  const std::string path = folder.Path("sparse");
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  // Data at the start, across the 4 GiB mark and at the very end; holes in between.
  const off_t four_gib = off_t{1} << 32;
  const std::string data = scratch::PatternBytes(3000);
  ASSERT_EQ(3000, pwrite(fd, data.data(), data.size(), 0));
  ASSERT_EQ(3000, pwrite(fd, data.data(), data.size(), four_gib - 1500));
  ASSERT_EQ(3000, pwrite(fd, data.data(), data.size(), four_gib + 777777));
  close(fd);
  const std::string expected = Md5sumText(path);
  ASSERT_EQ(34u, expected.size());
  EXPECT_EQ(expected, FormatDigestText(ComputeFileDigest(path.c_str())).GetString());
}

}  // namespace
