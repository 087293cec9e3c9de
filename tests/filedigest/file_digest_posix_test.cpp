// The native tree's extra cases: a pipe fed in short writes, and random content checked
// against OpenSSL's MD5.
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "filedigest/file_digest.h"
#include "tests/support/hex.h"
#include "tests/support/raised.h"
#include "tests/support/scratch.h"

namespace {

std::string OpenSslDigestText(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  return support::ShownDigest(support::Hex(digest, length));
}

TEST(ComputeFileDigestPosix, PipeFedInShortWritesIsHashedWhole) {
  scratch::Folder folder;
  const std::string fifo = folder.Path("pipe");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  const std::string bytes = scratch::PatternBytes(7000);
  // Short writes with pauses: the reader sees many reads of fewer than 1024 bytes before
  // the end.
  std::thread writer([&] {
    int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    const std::size_t sizes[] = {1, 100, 1023, 7, 1024, 1025, 300};
    std::size_t at = 0;
    for (int i = 0; at < bytes.size(); ++i) {
      std::size_t n = std::min(sizes[i % 7], bytes.size() - at);
      if (write(fd, bytes.data() + at, n) != static_cast<ssize_t>(n)) break;
      at += n;
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    close(fd);
  });
  std::string text;
  try {
    text = FormatDigestText(ComputeFileDigest(fifo.c_str())).GetString();
  } catch (...) {
    ADD_FAILURE() << "the pipe raised";
  }
  writer.join();
  EXPECT_EQ(OpenSslDigestText(bytes), text);
}

TEST(ComputeFileDigestPosix, DotDotAfterASymbolicLinkIsResolvedAsText) {
  // inlink -> sub/inner: the kernel would take inlink/.. to be sub; the full path, which
  // errors name, takes it to be the folder itself, and that is the file opened.
  scratch::Folder folder;
  scratch::MakeFolder(folder.Path("sub"));
  scratch::MakeFolder(folder.Path("sub/inner"));
  ASSERT_EQ(0, symlink("sub/inner", folder.Path("inlink").c_str()));
  scratch::WriteBytes(folder.Path("a.txt"), "abc");
  scratch::WriteBytes(folder.Path("sub/a.txt"), "not this one");
  EXPECT_EQ(
      std::string("0x900150983CD24FB0D6963F7D28E17F72"),
      FormatDigestText(ComputeFileDigest(folder.Path("inlink/../a.txt").c_str())).GetString());
  // And the other way round: a file only the kernel's reading would find is not found, under
  // the name that was tried.
  scratch::WriteBytes(folder.Path("sub/only-in-sub.txt"), "abc");
  support::RaisedFileError raised = support::CatchFileError(
      [&] { ComputeFileDigest(folder.Path("inlink/../only-in-sub.txt").c_str()); });
  EXPECT_TRUE(raised.raised) << "opened sub/only-in-sub.txt through the link";
  EXPECT_EQ(folder.FullPath("only-in-sub.txt") + " was not found.", raised.text);
}

TEST(ComputeFileDigestPosix, RandomContentMatchesOpenSsl) {
  scratch::Folder folder;
  std::mt19937 random(20261215);
  for (std::size_t size : {5u, 1000u, 4096u, 65537u, 1048575u}) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    const std::string path = folder.Path("random" + std::to_string(size));
    scratch::WriteBytes(path, bytes);
    EXPECT_EQ(OpenSslDigestText(bytes),
              FormatDigestText(ComputeFileDigest(path.c_str())).GetString())
        << size << " bytes";
  }
}

}  // namespace
