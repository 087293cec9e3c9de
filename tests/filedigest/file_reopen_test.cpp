// CFile::Open on an object that still holds a file: the earlier file is let go, seen from
// outside on real files (on Windows its write lock is gone, natively its descriptor).
#include <gtest/gtest.h>

#include <string>

#include "framework/files/file.h"
#include "framework/text/exceptions.h"
#include "tests/support/scratch.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "tests/support/descriptors.h"
#endif

namespace {

// Whether another opener may write `path` now: not while CFile holds it (it denies writers).
#ifdef _WIN32
bool OthersMayWrite(const std::string& path) {
  HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (writer == INVALID_HANDLE_VALUE) return false;
  CloseHandle(writer);
  return true;
}
#endif

TEST(CFileOpen, OpeningAgainReleasesTheFileHeldBefore) {
  scratch::Folder folder;
  const std::string first = folder.Path("first");
  const std::string second = folder.Path("second");
  scratch::WriteBytes(first, "one");
  scratch::WriteBytes(second, "two");

  CFile file;
#ifdef _WIN32
  ASSERT_TRUE(file.Open(first.c_str()));
  ASSERT_FALSE(OthersMayWrite(first)) << "the open did not hold the file";
  ASSERT_TRUE(file.Open(second.c_str()));
  EXPECT_TRUE(OthersMayWrite(first)) << "the first file is still held";
  EXPECT_FALSE(OthersMayWrite(second));
  // A failed open lets go of the file held before it too.
  CFileException error(FileErrorCause::None, 0, nullptr);
  EXPECT_FALSE(file.Open(folder.Path("missing").c_str(), &error));
  EXPECT_EQ(FileErrorCause::NotFound, error.m_cause);
  EXPECT_TRUE(OthersMayWrite(second)) << "the second file is still held";
#else
  const int before = support::OpenDescriptors();
  ASSERT_LT(0, before);
  ASSERT_TRUE(file.Open(first.c_str()));
  ASSERT_EQ(before + 1, support::OpenDescriptors());
  ASSERT_TRUE(file.Open(second.c_str()));
  EXPECT_EQ(before + 1, support::OpenDescriptors()) << "the first file is still held";
  CFileException error(FileErrorCause::None, 0, nullptr);
  EXPECT_FALSE(file.Open(folder.Path("missing").c_str(), &error));
  EXPECT_EQ(FileErrorCause::NotFound, error.m_cause);
  EXPECT_EQ(before, support::OpenDescriptors()) << "the second file is still held";
#endif
  // The object reads the file opened last.
  ASSERT_TRUE(file.Open(second.c_str()));
  char bytes[8] = {};
  EXPECT_EQ(3u, file.Read(bytes, sizeof bytes));
  EXPECT_EQ("two", std::string(bytes, 3));
  file.Close();
}

}  // namespace
