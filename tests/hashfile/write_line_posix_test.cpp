// hashfile's line writer over a writer that takes a few bytes a call, and fails once with EINTR
// and once with EAGAIN: what no real descriptor does on demand, so through the writev seam.
#include "hashfile/write_line_posix.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/seams.h"

namespace {

using ScopedWritev = support::ScopedSeam<WritevCall, SetWritevCall>;

constexpr std::size_t kEnough = 4096;  // far more than any line here

// Takes at most `s_chunk` bytes a call; call 2 fails with EINTR and call 4 with EAGAIN; every
// byte taken is kept in order, and every descriptor written to.
struct ChunkWriter {
  static ssize_t Writev(int fd, const iovec* parts, int count) {
    ++s_calls;
    s_fds.push_back(fd);
    // A writer that resends without end is stopped, so that the test fails rather than hangs.
    if (s_taken.size() > kEnough) {
      errno = ENOSPC;
      return -1;
    }
    if (s_calls == 2 || s_calls == 4) {
      errno = s_calls == 2 ? EINTR : EAGAIN;
      return -1;
    }
    std::size_t taken = 0;
    for (int i = 0; i < count && taken < s_chunk; ++i) {
      const std::size_t n = std::min(parts[i].iov_len, s_chunk - taken);
      s_taken.append(static_cast<const char*>(parts[i].iov_base), n);
      taken += n;
    }
    return static_cast<ssize_t>(taken);
  }
  static void Reset(std::size_t chunk) {
    s_chunk = chunk;
    s_calls = 0;
    s_taken.clear();
    s_fds.clear();
  }
  static inline std::size_t s_chunk;
  static inline int s_calls;
  static inline std::string s_taken;
  static inline std::vector<int> s_fds;
};

// A real pipe: after EAGAIN the writer waits on the descriptor until it takes bytes, which an
// empty pipe does at once.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(0, ::pipe(m_fds)); }
  ~Pipe() {
    ::close(m_fds[0]);
    ::close(m_fds[1]);
  }
  int WriteEnd() const { return m_fds[1]; }

 private:
  int m_fds[2] = {-1, -1};
};

TEST(WriteLine, SeamShortWritesAndRetriedFailuresWriteEachByteOnceInOrder) {
  const std::string texts[] = {
      "0x900150983CD24FB0D6963F7D28E17F72",
      "/tmp/caf\xC3\xA9 100%1.txt was not found.",
      "",
  };
  Pipe pipe;
  ScopedWritev seam(ChunkWriter::Writev);
  for (const std::string& text : texts) {
    for (std::size_t chunk : {1u, 3u, 7u, 100u}) {
      SCOPED_TRACE(testing::Message() << "text \"" << text << "\", " << chunk << " a call");
      ChunkWriter::Reset(chunk);
      EXPECT_TRUE(WriteLine(pipe.WriteEnd(), text.c_str()));
      EXPECT_EQ(text + "\n", ChunkWriter::s_taken);
      EXPECT_EQ(std::vector<int>(ChunkWriter::s_calls, pipe.WriteEnd()), ChunkWriter::s_fds);
      // Both failures were met wherever the line needed more than two writes.
      if ((text.size() + 1 + chunk - 1) / chunk > 2) {
        EXPECT_LE(5, ChunkWriter::s_calls);
      }
    }
  }
}

TEST(WriteLine, SeamAWriterThatFailsOrTakesNothingEndsTheLine) {
  Pipe pipe;
  {
    ScopedWritev seam([](int, const iovec*, int) -> ssize_t {
      errno = EBADF;
      return -1;
    });
    errno = 0;
    EXPECT_FALSE(WriteLine(pipe.WriteEnd(), "abc"));
    EXPECT_EQ(EBADF, errno);
  }
  ScopedWritev seam([](int, const iovec*, int) -> ssize_t { return 0; });
  errno = 0;
  EXPECT_FALSE(WriteLine(pipe.WriteEnd(), "abc"));
  EXPECT_EQ(EIO, errno);
}

}  // namespace
