// Share modes on Windows (run under Wine), as file_os::Open (file_win.cpp) sets them: a file
// that another handle may write fails to open, and the digest's own handle keeps writers out.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "filedigest/file_digest.h"
#include "framework/files/file.h"
#include "framework/text/exceptions.h"
#include "tests/support/raised.h"
#include "tests/support/scratch.h"
#include "tests/support/seams.h"

namespace {

HANDLE OpenShared(const std::string& path, DWORD access) {
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(ComputeFileDigestWin, FileHeldOpenForWritingFailsWithSharingViolation) {
  scratch::Folder folder;
  const std::string path = folder.Path("held");
  scratch::WriteBytes(path, "abc");
  HANDLE writer = OpenShared(path, GENERIC_WRITE);
  ASSERT_NE(INVALID_HANDLE_VALUE, writer);

  support::RaisedFileError raised =
      support::CatchFileError([&] { ComputeFileDigest(path.c_str()); });
  CloseHandle(writer);
  EXPECT_TRUE(raised.raised);
  EXPECT_EQ(FileErrorCause::SharingViolation, raised.cause);
  EXPECT_EQ(ERROR_SHARING_VIOLATION, raised.os_error);
  EXPECT_EQ("A sharing violation occurred while accessing " + folder.FullPath("held") + ".",
            raised.text);

  // Once the writer is gone the same file hashes.
  EXPECT_STREQ("0x900150983CD24FB0D6963F7D28E17F72",
               FormatDigestText(ComputeFileDigest(path.c_str())).GetString());
}

// What other openers could do while the digest held the file, probed from inside its first
// read (the seam only observes; the read itself is the real one).
struct Probe {
  static inline std::string s_path;
  static inline CFileOsCalls s_real;
  static inline bool s_probed = false;
  static inline DWORD s_writer_error = 0;
  static inline bool s_reader_opened = false;

  static long Read(CFile::Handle h, void* buffer, unsigned count, unsigned* delivered) {
    if (!s_probed) {
      s_probed = true;
      HANDLE writer = OpenShared(s_path, GENERIC_WRITE);
      s_writer_error = writer == INVALID_HANDLE_VALUE ? GetLastError() : 0;
      if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
      HANDLE reader = OpenShared(s_path, GENERIC_READ);
      s_reader_opened = reader != INVALID_HANDLE_VALUE;
      if (s_reader_opened) CloseHandle(reader);
    }
    return s_real.read(h, buffer, count, delivered);
  }
};

TEST(ComputeFileDigestWin, SeamProbeWhileReadingOthersMayReadButNotWrite) {
  scratch::Folder folder;
  Probe::s_path = folder.Path("probed");
  scratch::WriteBytes(Probe::s_path, "abc");
  std::string text;
  {
    support::ScopedFileOsCalls seam({Probe::Read, nullptr});
    Probe::s_real = seam.Previous();
    text = FormatDigestText(ComputeFileDigest(Probe::s_path.c_str())).GetString();
  }
  EXPECT_EQ("0x900150983CD24FB0D6963F7D28E17F72", text);
  ASSERT_TRUE(Probe::s_probed);
  EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), Probe::s_writer_error);
  EXPECT_TRUE(Probe::s_reader_opened);
}

}  // namespace
