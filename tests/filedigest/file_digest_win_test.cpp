// Share modes on Windows (run under Wine): the digest opens with read access and lets others
// read but not write.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "filedigest/file_digest.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "scratch.h"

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

  FileErrorCause cause = FileErrorCause::None;
  long os_error = 0;
  std::string text;
  try {
    ComputeFileDigest(path.c_str());
  } catch (CException* e) {
    auto* file_error = dynamic_cast<CFileException*>(e);
    if (file_error != nullptr) {
      cause = file_error->m_cause;
      os_error = file_error->m_lOsError;
      char buffer[512];
      file_error->GetErrorMessage(buffer, sizeof buffer);
      text = buffer;
    }
    e->Delete();
  }
  CloseHandle(writer);
  EXPECT_EQ(FileErrorCause::SharingViolation, cause);
  EXPECT_EQ(ERROR_SHARING_VIOLATION, os_error);
  EXPECT_EQ("A sharing violation occurred while accessing " + folder.Full() + "\\held.", text);

  // Once the writer is gone the same file hashes.
  EXPECT_STREQ("0x900150983CD24FB0D6963F7D28E17F72",
               FormatDigestText(ComputeFileDigest(path.c_str())).GetString());
}

// What other openers could do while the digest held the file, probed from inside its first
// read (the seam only observes; the read itself is the real one).
struct Probe {
  static inline std::string path;
  static inline CFileOsCalls real;
  static inline bool probed = false;
  static inline DWORD writer_error = 0;
  static inline bool reader_opened = false;

  static long Read(CFile::Handle h, void* buffer, unsigned count, unsigned* delivered) {
    if (!probed) {
      probed = true;
      HANDLE writer = OpenShared(path, GENERIC_WRITE);
      writer_error = writer == INVALID_HANDLE_VALUE ? GetLastError() : 0;
      if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
      HANDLE reader = OpenShared(path, GENERIC_READ);
      reader_opened = reader != INVALID_HANDLE_VALUE;
      if (reader_opened) CloseHandle(reader);
    }
    return real.read(h, buffer, count, delivered);
  }
};

TEST(ComputeFileDigestWin, SeamProbeWhileReadingOthersMayReadButNotWrite) {
  scratch::Folder folder;
  Probe::path = folder.Path("probed");
  scratch::WriteBytes(Probe::path, "abc");
  Probe::real = SetCFileOsCalls({});  // only to learn the current calls
  SetCFileOsCalls({Probe::Read, Probe::real.close});
  std::string text = FormatDigestText(ComputeFileDigest(Probe::path.c_str())).GetString();
  SetCFileOsCalls(Probe::real);
  EXPECT_EQ("0x900150983CD24FB0D6963F7D28E17F72", text);
  ASSERT_TRUE(Probe::probed);
  EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), Probe::writer_error);
  EXPECT_TRUE(Probe::reader_opened);
}

}  // namespace
