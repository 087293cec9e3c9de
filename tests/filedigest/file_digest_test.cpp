// ComputeFileDigest and FormatDigestText on real files in a scratch folder. Faults that the
// platform cannot produce on demand (a read failing mid-file, a failing close) go through the
// CFile OS-call seam; those tests say "Seam" in their names.
#include "filedigest/file_digest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "framework/files/file.h"
#include "framework/text/exceptions.h"
#include "tests/support/raised.h"
#include "tests/support/scratch.h"
#include "tests/support/seams.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using scratch::kSep;

// The characters are copied into a std::string before the temporary CString goes away. An error
// raised by ComputeFileDigest passes straight through, so use this only on files that are expected
// to hash.
std::string DigestText(const std::string& path) {
  return FormatDigestText(ComputeFileDigest(path.c_str())).GetString();
}

// What a failed ComputeFileDigest raised.
support::RaisedFileError DigestError(const std::string& path) {
  // The digest itself is thrown away, because only the error matters here. CatchFileError hands
  // back a plain record, so the fields can still be compared after the exception object is done
  // with.
  support::RaisedFileError raised =
      support::CatchFileError([&] { ComputeFileDigest(path.c_str()); });
  // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void.
  // The caller still gets the record and goes on to compare its fields.
  EXPECT_TRUE(raised.raised) << "no error for " << path;
  return raised;
}

// The sizes sit on both sides of the 1024-byte read. 1024 bytes fill one read exactly, 1025 leave
// a single byte for the second, and 2049 are two full reads plus one byte. The last size, 3145735
// bytes, is 3072 full reads and then 7 bytes, which shows that the state carries over many
// updates.
TEST(ComputeFileDigest, KnownDigestsAroundTheChunkSize) {
  // Digests of scratch::PatternBytes taken with an independent MD5 tool.
  const struct {
    std::size_t size;
    const char* text;
  } cases[] = {
      {0, "0xD41D8CD98F00B204E9800998ECF8427E"},
      {1, "0x93B885ADFE0DA089CDF634904FD59F71"},
      {1023, "0x29AB84C1EB14D1782C1043EEFEF4BFBE"},
      {1024, "0xF4526B2F9CCB8DE6F316C45472007BB9"},
      {1025, "0xF65F93256D188D5DC5FF7AC14D777EAE"},
      {2049, "0x62FEF0952817B6CFEABBCDCF230A90FA"},
      {3 * 1048576 + 7, "0xA3EEA9C0C03ABF919F44AE56B09F63E1"},
  };
  scratch::Folder folder;
  for (const auto& c : cases) {
    // The size is part of the name, so each case has its own file and cannot pass on bytes left by
    // the one before.
    const std::string path = folder.Path("size" + std::to_string(c.size));
    scratch::WriteBytes(path, scratch::PatternBytes(c.size));
    EXPECT_EQ(c.text, DigestText(path)) << c.size << " bytes";
    // A second call reads the file again from its start.
    EXPECT_EQ(c.text, DigestText(path)) << c.size << " bytes, second call";
  }
}

TEST(ComputeFileDigest, AbcGivesTheRfcDigestText) {
  scratch::Folder folder;
  scratch::WriteBytes(folder.Path("abc"), "abc");
  EXPECT_EQ("0x900150983CD24FB0D6963F7D28E17F72", DigestText(folder.Path("abc")));
}

TEST(FormatDigestText, TwoUppercaseDigitsPerByteWithLeadingZeros) {
  // The values cover both halves of a byte: 0x01 and 0x0F need a leading zero, 0x10 a trailing
  // one, and 0x9A mixes a digit with a letter. Bytes from 0x80 up would show a sign extension, as
  // a signed char would print more than two digits.
  const Digest digest = {0x00, 0x01, 0x0F, 0x10, 0x7F, 0x80, 0x9A, 0xAB,
                         0xBC, 0xCD, 0xDE, 0xEF, 0xF0, 0xFE, 0xFF, 0x5A};
  CString text = FormatDigestText(digest);
  EXPECT_STREQ("0x00010F107F809AABBCCDDEEFF0FEFF5A", text.GetString());
  // 34 is the "0x" prefix plus 16 bytes at two digits each.
  EXPECT_EQ(34, text.GetLength());
}

TEST(FormatDigestText, SeamOutOfMemoryRaisesTheSharedMemoryError) {
  CException* raised = nullptr;
  {
    // The failing allocator is in force only inside this block. Only the pointer to the exception
    // leaves it, so the checks below run with the earlier allocator back in place.
    support::ScopedCStringAllocator no_memory([](std::size_t) -> void* { return nullptr; });
    raised = support::CatchException([] { FormatDigestText(Digest{}); });
  }
  ASSERT_NE(nullptr, raised);
  // The exception is caught as a CException pointer, so its dynamic type has to be tested to tell
  // the memory error from any other.
  EXPECT_NE(nullptr, dynamic_cast<CMemoryException*>(raised));
  char text[128];
  EXPECT_TRUE(raised->GetErrorMessage(text, sizeof text));
  EXPECT_STREQ("Out of memory.", text);
  raised->Delete();  // the shared instance: must survive this
}

TEST(FormatDigestText, SeamNullAllocatorMeansTheDefaultAndTheGuardPutsBackThePrevious) {
  // Only the first byte is given; the other 15 are value-initialised to zero, hence the 30 zeros
  // in the expected text.
  const Digest digest = {0xAB};
  support::ScopedCStringAllocator failing([](std::size_t) -> void* { return nullptr; });
  CException* raised = support::CatchException([&] { FormatDigestText(digest); });
  EXPECT_NE(nullptr, dynamic_cast<CMemoryException*>(raised));
  {
    // A second guard nested in the first: null selects the default allocator, not the one
    // installed before it. When the block ends, the destructor must bring back the failing
    // allocator, which the last check below proves by failing again.
    support::ScopedCStringAllocator default_allocator(nullptr);
    EXPECT_STREQ("0xAB000000000000000000000000000000", FormatDigestText(digest).GetString());
  }
  raised = support::CatchException([&] { FormatDigestText(digest); });
  EXPECT_NE(nullptr, dynamic_cast<CMemoryException*>(raised)) << "the failing allocator is back";
}

// The three message texts are spelled out here instead of being taken from the framework, so a
// change to a message or to the place of the name in it fails the tests.
std::string NotFoundText(const std::string& name) { return name + " was not found."; }
std::string BadPathText(const std::string& name) { return name + " contains an invalid path."; }
std::string AccessDeniedText(const std::string& name) {
  return "Access to " + name + " was denied.";
}

// A path of `length` bytes: `start` followed by a long last component.
std::string PathOfLength(const std::string& start, std::size_t length) {
  // `start` must not be longer than `length`, since the subtraction is unsigned. A start of 40
  // bytes and a length of 259 give 219 times 'n'. The component must also stay within the file
  // system's own limit for one name, commonly 255 bytes, or the open would fail for another reason
  // than the one tested.
  return start + std::string(length - start.size(), 'n');
}

// The length limit is tried from three sides: the path as given, its full form, and a path that is
// long only before it is resolved. With a current folder of 30 bytes the relative path below gets
// 230 bytes, and 30 + 1 separator + 230 make 261, over the limit although the given text is short.
TEST(ComputeFileDigest, FailedOpenRaisesItsOwnCauseWithTheFullPath) {
  scratch::Folder folder;
  scratch::MakeFolder(folder.Path("sub"));
  const std::string full = folder.Full() + kSep;
  // The longest path that is still handed to the system: its case expects the open's own "no such
  // file" error, while one byte more expects error 0.
  const std::string absolute_259 = PathOfLength(full, 259);
  // Short enough as given, but its full form needs 260 bytes or more.
  const std::string relative_too_long_when_full =
      PathOfLength(folder.Relative() + kSep, 260 - scratch::CurrentFolder().size());
  // 260 bytes as given, of a file that is there, but short once its ".." are resolved.
  std::string up_and_down = folder.Relative() + kSep;
  while (up_and_down.size() + 2 * 5 <= 260) up_and_down += std::string("x") + kSep + ".." + kSep;
  // The loop adds 5 bytes a turn while the length is at most 250, so it ends between 251 and 255
  // and leaves 5 to 9 bytes for the name. Starting from 42 bytes it ends at 252, and 8 times 'a'
  // bring the path to exactly 260.
  const std::string short_name(260 - up_and_down.size(), 'a');
  up_and_down += short_name;
  // The folder "x" has to be there, because a system that walks the path really enters it before
  // going back up. With the file present as well, length is the only reason left to refuse this
  // path.
  scratch::MakeFolder(folder.Path("x"));
  scratch::WriteBytes(folder.Path(short_name), "abc");
  // The OS errors of a missing file and of a folder opened as a file.
#ifdef _WIN32
  const long kNoFile = ERROR_FILE_NOT_FOUND;
  const long kFolder = ERROR_ACCESS_DENIED;
#else
  const long kNoFile = ENOENT;
  // EISDIR is not a permission code, yet the folder case expects AccessDenied for it, the same
  // cause as for the Windows code.
  const long kFolder = EISDIR;
#endif

  const struct {
    const char* what;
    std::string path;
    FileErrorCause cause;
    long os_error;  // the open's own error, kept for the report; 0 when nothing was opened
    std::string text;
    // The default lets the rows for missing files leave this member out.
    bool exists = false;  // a folder or file, there before and after
  } cases[] = {
      {"missing file", folder.Path("missing"), FileErrorCause::NotFound, kNoFile,
       NotFoundText(full + "missing")},
#ifdef _WIN32
      {"missing folder", folder.Path("nodir") + kSep + "x", FileErrorCause::BadPath,
       ERROR_PATH_NOT_FOUND, BadPathText(full + "nodir" + kSep + "x")},
#else
      {"missing folder", folder.Path("nodir") + kSep + "x", FileErrorCause::NotFound, ENOENT,
       NotFoundText(full + "nodir" + kSep + "x")},
#endif
      {"folder", folder.Path("sub"), FileErrorCause::AccessDenied, kFolder,
       AccessDeniedText(full + "sub"), true},
#ifdef _WIN32
      {"dot and dot-dot resolved as text",
       folder.Path("sub") + kSep + "." + kSep + ".." + kSep + "missing", FileErrorCause::NotFound,
       kNoFile, NotFoundText(full + "missing")},
#else
      // The kernel resolves the path; the name shows it as given, after the current folder.
      {"dot and dot-dot named as given",
       folder.Path("sub") + kSep + "." + kSep + ".." + kSep + "missing", FileErrorCause::NotFound,
       kNoFile, NotFoundText(full + "sub/./../missing")},
#endif
      {"259 bytes is still opened", absolute_259, FileErrorCause::NotFound, kNoFile,
       NotFoundText(absolute_259)},
      {"260 bytes as given", PathOfLength(full, 260), FileErrorCause::BadPath, 0,
       BadPathText(PathOfLength(full, 260))},
      {"260 bytes when made full", relative_too_long_when_full, FileErrorCause::BadPath, 0,
       BadPathText(relative_too_long_when_full)},
      {"260 bytes as given, short when resolved", up_and_down, FileErrorCause::BadPath, 0,
       BadPathText(up_and_down), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    support::RaisedFileError raised = DigestError(c.path);
    EXPECT_EQ(c.cause, raised.cause);
    // For the paths that are too long the expected value is 0, which shows that they were refused
    // before the system was asked to open anything.
    EXPECT_EQ(c.os_error, raised.os_error);
    EXPECT_EQ(c.text, raised.text);
    EXPECT_EQ(c.exists, scratch::Exists(c.path)) << "the open created or lost " << c.path;
  }
}

// The names hold what a formatter could take for its own: "%1" is a placeholder in message texts
// and "%s", "%d" and "%n" are printf conversions. "%1%1" would also show a name that is expanded a
// second time after it was inserted. The names must come out byte for byte, both when opening and
// in the error text.
TEST(ComputeFileDigest, NamesWithPercentSignsAndOutsideAsciiPassVerbatim) {
  scratch::Folder folder;
  const char* names[] = {"p%1.txt", "100% %s %d %%1 %n.bin", "%1%1", "日本語 ü%1.txt"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    scratch::WriteBytes(folder.Path(name), "abc");
    EXPECT_EQ("0x900150983CD24FB0D6963F7D28E17F72", DigestText(folder.Path(name)));
    // The prefix keeps the awkward characters in the name while making sure that no such file
    // exists.
    const std::string missing = std::string("missing ") + name;
    support::RaisedFileError raised = DigestError(folder.Path(missing));
    EXPECT_EQ(FileErrorCause::NotFound, raised.cause);
    EXPECT_EQ(NotFoundText(folder.FullPath(missing)), raised.text);
    EXPECT_FALSE(scratch::Exists(folder.Path(missing)));
  }
}

// --- The OS-call seam -------------------------------------------------------------------------

#ifdef _WIN32
constexpr long kLockViolation = 33;  // ERROR_LOCK_VIOLATION
constexpr long kCrcError = 23;       // ERROR_CRC
// The answer holds only until something else is opened, because the system may hand out the same
// handle value again. The tests therefore ask right after the digest, before they open another
// file.
bool HandleIsOpen(CFile::Handle h) {
  DWORD flags;
  return GetHandleInformation(h, &flags) != 0;
}
#else
constexpr long kLockViolation = ENOLCK;
constexpr long kCrcError = EIO;
// F_GETFD changes nothing and fails with EBADF on a descriptor that is not open.
bool HandleIsOpen(CFile::Handle h) { return fcntl(h, F_GETFD) != -1; }
#endif

// Swaps the OS calls for the test's lifetime: reads fail from read number `fail_read` on
// (0: never) with `read_error`; closes really close and then report `close_error`.
class SeamCalls {
 public:
  // The replaced calls carry no context argument, so Read and Close can find their settings only
  // in static members. That allows one SeamCalls at a time, and no file may be read or closed
  // until this constructor has finished, since the calls are installed before the settings are
  // stored.
  SeamCalls(int fail_read, long read_error, long close_error) : m_seam({Read, Close}) {
    s_real = m_seam.Previous();
    s_fail_read = fail_read;
    s_read_error = read_error;
    s_close_error = close_error;
    // The count and the list below outlive each object, so they are reset here; otherwise a second
    // case in the same loop would start with the reads and closes of the first.
    s_reads = 0;
    s_closed.clear();
  }

  // The handles are kept after they were closed, for comparing and for HandleIsOpen, and must not
  // be read from.
  static inline std::vector<CFile::Handle> s_closed;
  static inline CFile::Handle s_read_handle;

 private:
  static long Read(CFile::Handle h, void* buffer, unsigned count, unsigned* delivered) {
    s_read_handle = h;
    // With 0 the left side ends the test and nothing is counted. Otherwise `>=` makes later reads
    // fail too, so a retry could not get past the error. With 3, reads 1 and 2 go through and the
    // third returns the error without touching the buffer or `delivered`.
    if (s_fail_read != 0 && ++s_reads >= s_fail_read) return s_read_error;
    return s_real.read(h, buffer, count, delivered);
  }
  static long Close(CFile::Handle h) {
    s_closed.push_back(h);
    long real = s_real.close(h);
    // A real failure of the close wins over the made-up one, so a test cannot hide a handle that
    // the system refused to close.
    return real != 0 ? real : s_close_error;
  }
  // Its destructor puts the earlier calls back, which ends the effect of the whole object.
  support::ScopedFileOsCalls m_seam;
  static inline CFileOsCalls s_real;
  static inline int s_fail_read, s_reads;
  static inline long s_read_error, s_close_error;
};

TEST(ComputeFileDigest, SeamReadFailingMidFileClosesTheFileAndYieldsNoDigest) {
  scratch::Folder folder;
  const std::string path = folder.Path("data");
  // 5000 bytes take four full reads and one of 904 bytes, so a failure at the third comes when
  // 2048 bytes are already hashed and more are still to come.
  scratch::WriteBytes(path, scratch::PatternBytes(5000));
  const struct {
    long code;
    FileErrorCause cause;
    const char* text_start;
  } cases[] = {
      {kLockViolation, FileErrorCause::LockViolation,
       "A locking violation occurred while accessing "},
      {kCrcError, FileErrorCause::HardwareIo, "A hardware I/O error was reported while accessing "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    SeamCalls seam(/*fail_read=*/3, c.code, /*close_error=*/0);
    support::RaisedFileError raised = DigestError(path);
    EXPECT_EQ(c.cause, raised.cause);
    EXPECT_EQ(c.code, raised.os_error);
    EXPECT_EQ(c.text_start + folder.FullPath("data") + ".", raised.text);
    // ASSERT, because the next line indexes the list. Exactly one close is expected: none would
    // leak the handle, two could hit a handle that was given out again.
    ASSERT_EQ(1u, SeamCalls::s_closed.size());
    EXPECT_EQ(SeamCalls::s_read_handle, SeamCalls::s_closed[0]);
  }
}

TEST(ComputeFileDigest, SeamCloseFailingDuringReleaseKeepsTheReadError) {
  scratch::Folder folder;
  const std::string path = folder.Path("data");
  scratch::WriteBytes(path, scratch::PatternBytes(3000));
  // Two different errors are set up: the second read reports the lock violation, and the close
  // that follows reports the CRC error. The first one is the cause and must be the one that
  // reaches the caller.
  SeamCalls seam(/*fail_read=*/2, kLockViolation, /*close_error=*/kCrcError);
  support::RaisedFileError raised = DigestError(path);
  EXPECT_EQ(FileErrorCause::LockViolation, raised.cause);
  EXPECT_EQ(kLockViolation, raised.os_error);
  EXPECT_EQ(folder.FullPath("data"), raised.name);
  ASSERT_EQ(1u, SeamCalls::s_closed.size());
  // The close reported an error but did its work, so the handle must be gone nevertheless.
  EXPECT_FALSE(HandleIsOpen(SeamCalls::s_closed[0]));
}

TEST(ComputeFileDigest, SeamCloseFailingAfterTheLastReadRaisesWithTheStoredName) {
  scratch::Folder folder;
  const std::string path = folder.Path("data");
  // 2048 bytes are two full reads and an empty one, all of which succeed. The close is then the
  // only call that can fail, and its error must be raised instead of a digest being returned.
  scratch::WriteBytes(path, scratch::PatternBytes(2048));
  SeamCalls seam(/*fail_read=*/0, 0, /*close_error=*/kCrcError);
  support::RaisedFileError raised = DigestError(path);
  EXPECT_EQ(FileErrorCause::HardwareIo, raised.cause);
  EXPECT_EQ(kCrcError, raised.os_error);
  EXPECT_EQ(folder.FullPath("data"), raised.name);
  // Closed once by Close(); the release afterwards touches no file.
  EXPECT_EQ(1u, SeamCalls::s_closed.size());
}

#ifdef _WIN32
constexpr long kBadHandle = 6;  // ERROR_INVALID_HANDLE
// The two platforms expect different causes for the same mistake: NotFound for error 6 here,
// InvalidHandle for EBADF below.
constexpr FileErrorCause kBadHandleCause = FileErrorCause::NotFound;
void CloseBehindTheFilesBack(CFile::Handle h) { CloseHandle(h); }
#else
constexpr long kBadHandle = EBADF;
constexpr FileErrorCause kBadHandleCause = FileErrorCause::InvalidHandle;
void CloseBehindTheFilesBack(CFile::Handle h) { close(h); }
#endif

TEST(ComputeFileDigest, SeamThePlatformsFailedCloseIsRaised) {
  // The handle is closed before the platform's own close gets it, which then fails as it does
  // on any handle that it cannot close: its error, not the seam's, is what is raised.
  scratch::Folder folder;
  const std::string path = folder.Path("data");
  scratch::WriteBytes(path, "abc");
  // Static, because a lambda that converts to a plain function pointer cannot capture a local
  // variable.
  static CFileOsCalls s_platform;
  support::ScopedFileOsCalls seam({nullptr, [](CFile::Handle h) -> long {
                                     CloseBehindTheFilesBack(h);
                                     return s_platform.close(h);
                                   }});
  // This must come before the digest is computed, as the replaced close calls through s_platform.
  s_platform = seam.Previous();
  support::RaisedFileError raised = DigestError(path);
  EXPECT_TRUE(raised.raised);
  EXPECT_EQ(kBadHandleCause, raised.cause);
  EXPECT_EQ(kBadHandle, raised.os_error);
  EXPECT_EQ(folder.FullPath("data"), raised.name);
}

TEST(ComputeFileDigest, SeamNullCallsMeanThePlatformsOwnAndTheGuardPutsBackThePrevious) {
  scratch::Folder folder;
  const std::string path = folder.Path("abc");
  scratch::WriteBytes(path, "abc");
  support::ScopedFileOsCalls failing_read(
      {[](CFile::Handle, void*, unsigned, unsigned*) -> long { return kCrcError; }, nullptr});
  EXPECT_EQ(FileErrorCause::HardwareIo, DigestError(path).cause);
  {
    // Both members are null, and each stands for the platform's own call, not for the one
    // installed by the outer guard; otherwise the digest below would fail with the CRC error.
    support::ScopedFileOsCalls platform({});
    EXPECT_EQ("0x900150983CD24FB0D6963F7D28E17F72", DigestText(path));
  }
  EXPECT_EQ(FileErrorCause::HardwareIo, DigestError(path).cause) << "the failing read is back";
}

// Observes every read: the count asked for and the count delivered.
struct ReadRecorder {
  struct Call {
    unsigned asked;
    unsigned delivered;
    // Needed to compare the recorded vector with the expected one.
    bool operator==(const Call& other) const {
      return asked == other.asked && delivered == other.delivered;
    }
  };
  static inline std::vector<Call> s_calls;
  // Each test has to fill this from the guard's Previous() before the first read, since Read
  // forwards to it.
  static inline CFileOsCalls s_real;

  static long Read(CFile::Handle h, void* buffer, unsigned count, unsigned* delivered) {
    long error = s_real.read(h, buffer, count, delivered);
    // After an error `*delivered` may not have been set, so 0 is recorded instead of reading it.
    s_calls.push_back({count, error == 0 ? *delivered : 0});
    return error;
  }
};

// gtest finds this operator through the type's namespace and prints a call as "1024->452"; without
// it a failed comparison would show raw bytes.
std::ostream& operator<<(std::ostream& out, const ReadRecorder::Call& call) {
  return out << call.asked << "->" << call.delivered;
}

TEST(ComputeFileDigest, SeamRecordsReadsOf1024BytesUntilAnEmptyOne) {
  scratch::Folder folder;
  const std::string path = folder.Path("data");
  scratch::WriteBytes(path, scratch::PatternBytes(2500));
  // The list is shared by all tests that use the recorder, so each of them empties it first.
  ReadRecorder::s_calls.clear();
  {
    support::ScopedFileOsCalls seam({ReadRecorder::Read, nullptr});
    ReadRecorder::s_real = seam.Previous();
    // The digest of PatternBytes(2500), taken with Python's hashlib.
    EXPECT_EQ("0x5B7BEE8434C7995B4B7D90014431B0D7", DigestText(path));
  }
  // 2500 = 1024 + 1024 + 452. The short third read does not end the loop; only a read that
  // delivers 0 bytes does, so a fourth one is expected.
  const std::vector<ReadRecorder::Call> expected = {
      {1024, 1024}, {1024, 1024}, {1024, 452}, {1024, 0}};
  EXPECT_EQ(expected, ReadRecorder::s_calls);
}

TEST(ComputeFileDigest, SeamFolderIsRefusedAtItsOpenBeforeAnyRead) {
  scratch::Folder folder;
  ReadRecorder::s_calls.clear();
  support::RaisedFileError raised;
  {
    support::ScopedFileOsCalls seam({ReadRecorder::Read, nullptr});
    ReadRecorder::s_real = seam.Previous();
    // Natively the system lets a folder be opened for reading and fails only at the read. An empty
    // call list below therefore shows that the folder was turned away by the opening step itself.
    raised = DigestError(folder.Relative());
  }
  EXPECT_EQ(FileErrorCause::AccessDenied, raised.cause);
  EXPECT_EQ(AccessDeniedText(folder.Full()), raised.text);
  EXPECT_TRUE(ReadRecorder::s_calls.empty()) << ReadRecorder::s_calls.size() << " reads";
}

TEST(ComputeFileDigest, ReleaseClosesTheFileAfterEveryDigest) {
  scratch::Folder folder;
  const std::string path = folder.Path("data");
  scratch::WriteBytes(path, scratch::PatternBytes(1500));
  // No error is injected; the object is here only for its record of closes.
  SeamCalls seam(/*fail_read=*/0, 0, /*close_error=*/0);
  DigestText(path);
  ASSERT_EQ(1u, SeamCalls::s_closed.size());
  EXPECT_FALSE(HandleIsOpen(SeamCalls::s_closed[0]));
}

}  // namespace
