// The native tree's extra cases: pipes fed in short writes or interrupted by signals, paths
// that the kernel resolves, a real read error, descriptors of refused folders, and random
// content checked against OpenSSL's MD5.
#include <fcntl.h>
#include <openssl/evp.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "filedigest/file_digest.h"
#include "tests/support/descriptors.h"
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

TEST(ComputeFileDigestPosix, PathsAreResolvedByTheKernelAndNamedAsGiven) {
  // lnk -> u/deep: the kernel takes lnk/.. to be u, as cat and md5sum do; a name is the
  // current folder, "/" and the path as given, nothing resolved.
  scratch::Folder folder;
  scratch::MakeFolder(folder.Path("u"));
  scratch::MakeFolder(folder.Path("u/deep"));
  ASSERT_EQ(0, symlink("u/deep", folder.Path("lnk").c_str()));
  scratch::WriteBytes(folder.Path("u/a.txt"), "abc");
  scratch::WriteBytes(folder.Path("a.txt"), "not this one");
  const std::string full = folder.Full() + "/";
  const std::string in_u = OpenSslDigestText("abc");
  const std::string in_folder = OpenSslDigestText("not this one");
  const struct {
    std::string path;
    std::string digest;  // or, when empty, the error's text:
    std::string text;
  } cases[] = {
      {folder.Path("lnk/../a.txt"), in_u, ""},
      {full + "lnk/../a.txt", in_u, ""},
      // Text would resolve this to the missing deep/a.txt in the folder.
      {folder.Path("lnk/../deep/../../a.txt"), in_folder, ""},
      {folder.Path("a.txt/"), "", full + "a.txt/ contains an invalid path."},
      {folder.Path("a.txt/."), "", full + "a.txt/. contains an invalid path."},
      {folder.Path("nosuch/../a.txt"), "", full + "nosuch/../a.txt was not found."},
      {full + "nosuch/../a.txt", "", full + "nosuch/../a.txt was not found."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string digest;
    support::RaisedFileError raised = support::CatchFileError(
        [&] { digest = FormatDigestText(ComputeFileDigest(c.path.c_str())).GetString(); });
    if (!c.digest.empty()) {
      EXPECT_EQ(c.digest, digest) << raised.text;
    } else {
      EXPECT_TRUE(raised.raised) << "hashed " << digest;
      EXPECT_EQ(c.text, raised.text);
    }
  }
}

TEST(ComputeFileDigestPosix, ReadErrorIsAnErrorNotTheEndOfTheFile) {
  // Reading this process's memory at offset 0, where nothing is mapped, fails with EIO.
  support::RaisedFileError raised =
      support::CatchFileError([] { ComputeFileDigest("/proc/self/mem"); });
  EXPECT_TRUE(raised.raised);
  EXPECT_EQ(FileErrorCause::HardwareIo, raised.cause);
  EXPECT_EQ(EIO, raised.os_error);
  EXPECT_EQ("A hardware I/O error was reported while accessing /proc/self/mem.", raised.text);
}

TEST(ComputeFileDigestPosix, RefusedFolderLeavesNoDescriptorOpen) {
  scratch::Folder folder;
  const int before = support::OpenDescriptors();
  for (int i = 0; i < 3; ++i) {
    support::RaisedFileError raised =
        support::CatchFileError([&] { ComputeFileDigest(folder.Relative().c_str()); });
    EXPECT_EQ(FileErrorCause::AccessDenied, raised.cause);
  }
  EXPECT_EQ(before, support::OpenDescriptors());
}

// Signals caught by a handler installed without SA_RESTART: a blocking open or read that one
// interrupts fails with EINTR instead of going on.
std::atomic<int> g_signals{0};
void CountSignal(int) { ++g_signals; }

// The system call in which thread `tid` waits, or -1 while it runs.
long WaitingIn(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  if (!(in >> number)) return -1;
  return number;
}

// Polls until `ready` holds; false after a minute, so that a fault fails the test instead of
// hanging it.
bool Await(const std::function<bool()>& ready) {
  for (int i = 0; i < 60000; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(ComputeFileDigestPosix, PipeInterruptedInItsOpenAndItsReadIsHashedWhole) {
  scratch::Folder folder;
  const std::string fifo = folder.Path("pipe");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  struct sigaction action = {};
  action.sa_handler = CountSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART
  struct sigaction previous;
  ASSERT_EQ(0, sigaction(SIGUSR1, &action, &previous));
  // A reader that gave up leaves the pipe without one: the write then fails, not the test.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous_pipe;
  ASSERT_EQ(0, sigaction(SIGPIPE, &ignore, &previous_pipe));

  std::atomic<pid_t> reader_tid{0};
  std::atomic<bool> done{false};
  std::string digest;
  support::RaisedFileError raised;
  std::thread reader([&] {
    reader_tid = gettid();
    raised = support::CatchFileError(
        [&] { digest = FormatDigestText(ComputeFileDigest(fifo.c_str())).GetString(); });
    done = true;
  });
  // Interrupts the reader once it waits in `syscall`; false when it never did.
  auto interrupt_in = [&](long syscall) {
    if (!Await([&] { return done || (reader_tid != 0 && WaitingIn(reader_tid) == syscall); }) ||
        done) {
      return false;
    }
    const int before = g_signals;
    pthread_kill(reader.native_handle(), SIGUSR1);
    return Await([&] { return g_signals > before; });
  };

  // The open waits for a writer; the read for its bytes.
  EXPECT_TRUE(interrupt_in(SYS_openat)) << "not interrupted in its open";
  int fd = -1;
  Await([&] { return (fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0 || done; });
  EXPECT_TRUE(interrupt_in(SYS_read)) << "not interrupted in its read";
  const std::string bytes = scratch::PatternBytes(3000);
  if (fd >= 0) {
    EXPECT_EQ(static_cast<ssize_t>(bytes.size()), write(fd, bytes.data(), bytes.size()));
    close(fd);
  } else if (!done) {
    close(open(fifo.c_str(), O_WRONLY | O_CLOEXEC));  // lets a stuck reader end
  }
  reader.join();
  sigaction(SIGUSR1, &previous, nullptr);
  sigaction(SIGPIPE, &previous_pipe, nullptr);
  EXPECT_FALSE(raised.raised) << raised.text;
  EXPECT_EQ(OpenSslDigestText(bytes), digest);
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
