// CFileException: the causes for Win32 and errno codes, raising from an OS error, and the
// report's text for every cause, with names inserted verbatim and cut on a character boundary.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/text/exceptions.h"
#include "framework/text/text_ids.h"
#include "tests/support/raised.h"
#include "tests/support/utf8.h"

namespace {

using C = FileErrorCause;

// The table is written cause by cause and then turned round to code by code, so one sweep finds
// both a listed code with the wrong cause and an unlisted code that has gained one.
TEST(CFileException, Win32CodeTableHasExactlyTheListedCodes) {
  // Cause by cause, the Win32 codes that have one of their own.
  const std::map<C, std::vector<long>> listed = {
      {C::None, {0}},
      {C::NotFound, {2, 6, 18, 107}},
      {C::BadPath,
       {3, 15, 17, 34, 52, 53, 55, 67, 70, 85, 111, 123, 124, 125, 144, 154, 161, 206, 208, 267}},
      {C::TooManyOpenFiles, {4, 36, 68, 113}},
      {C::AccessDenied, {5, 12, 19, 29, 54, 58, 64, 65, 71, 80, 82, 86, 170, 183, 999}},
      {C::InvalidHandle, {11, 26, 60, 66, 114, 182, 191, 193}},
      {C::RemoveCurrentDir, {16, 145}},
      {C::DirectoryFull, {62}},
      {C::BadSeek, {24, 25, 27, 30, 131, 132}},
      {C::HardwareIo, {20, 21, 22, 23, 57, 59, 88, 117, 995, 996, 997}},
      {C::SharingViolation, {32}},
      {C::LockViolation, {33, 108, 167}},
      {C::DiskFull, {39, 112}},
      {C::EndOfFile, {38}},
  };
  std::map<long, C> expected;
  for (const auto& [cause, codes] : listed) {
    for (long code : codes) expected[code] = cause;
  }
  // A code listed under two causes would overwrite its first entry and leave fewer than 79 keys,
  // so this stops the test on a duplicate or a lost code.
  ASSERT_EQ(79u, expected.size());
  // Every code from -5 to 1100: the listed ones map to their cause, all others to Generic.
  for (long code = -5; code <= 1100; ++code) {
    auto it = expected.find(code);
    C want = it == expected.end() ? C::Generic : it->second;
    EXPECT_EQ(want, CFileException::Win32ErrorToCause(code)) << "code " << code;
  }
  // These include codes far outside the sweep. The smallest 32-bit value is written as a
  // subtraction because 2147483648 does not fit a 32-bit long before the minus applies.
  for (long code : {-1L, -2147483647L - 1, 1000L, 1392L, 2147483647L}) {
    EXPECT_EQ(C::Generic, CFileException::Win32ErrorToCause(code)) << "code " << code;
  }
}

#ifdef _WIN32
TEST(CFileException, OsCodesAreWin32Codes) {
  EXPECT_EQ(C::SharingViolation, CFileException::OsErrorToCause(32));
  EXPECT_EQ(C::LockViolation, CFileException::OsErrorToCause(33));
}
#else
// Here the same function reads errno values, and a number can change its meaning: 5 is access
// denied in Win32 but EIO on Linux, which gives HardwareIo.
TEST(CFileException, OsCodesAreErrnoValues) {
  const struct {
    long code;
    C cause;
  } cases[] = {
      {ENOENT, C::NotFound},         {ENOTDIR, C::BadPath},      {ENAMETOOLONG, C::BadPath},
      {ELOOP, C::BadPath},           {EACCES, C::AccessDenied},  {EPERM, C::AccessDenied},
      {EROFS, C::AccessDenied},      {EISDIR, C::AccessDenied},  {EMFILE, C::TooManyOpenFiles},
      {ENFILE, C::TooManyOpenFiles}, {EIO, C::HardwareIo},       {ENOSPC, C::DiskFull},
      {EBADF, C::InvalidHandle},     {ENOLCK, C::LockViolation}, {EINVAL, C::Generic},
      {EAGAIN, C::Generic},          {-1, C::Generic},           {100000, C::Generic},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.cause, CFileException::OsErrorToCause(c.code)) << "errno " << c.code;
  }
}
#endif

TEST(CFileException, ThrowOsErrorRaisesNothingForZero) {
  // Zero is the code for success, so the call returns normally instead of raising an error with
  // the cause None.
  EXPECT_NO_THROW(CFileException::ThrowOsError(0, "name"));
}

TEST(CFileException, ThrowOsErrorCarriesCauseCodeAndName) {
#ifdef _WIN32
  const long code = 5;  // ERROR_ACCESS_DENIED
#else
  const long code = EACCES;
#endif
  // Either platform's code maps to AccessDenied, so the checks below are shared, while m_lOsError
  // must keep the raw code as it was passed.
  CException* raised =
      support::CatchException([&] { CFileException::ThrowOsError(code, "C:\\x"); });
  // The cast gives null for any other kind of exception, and the assertion then stops the test
  // before a member is read.
  auto* file_error = dynamic_cast<CFileException*>(raised);
  ASSERT_NE(nullptr, file_error);
  EXPECT_EQ(C::AccessDenied, file_error->m_cause);
  EXPECT_EQ(code, file_error->m_lOsError);
  EXPECT_STREQ("C:\\x", file_error->m_strFileName.GetString());
  // file_error points to the same object, so nothing may read it after this call.
  raised->Delete();
}

// Returns the report for a cause and a name, which may be null. The size counts the terminator, so
// the default of 512 leaves 511 bytes of text. The error lives on the stack and must not be given
// to Delete. The buffer starts full of '#', so a missing terminator shows as trailing '#' instead
// of a read past the end.
std::string Text(C cause, const char* name, unsigned size = 512) {
  CFileException error(cause, 0, name);
  std::string buffer(size, '#');
  // A fatal assertion cannot be used in a function that returns a value, so a failure here is
  // recorded and the buffer is still returned.
  EXPECT_TRUE(error.GetErrorMessage(buffer.data(), size));
  return buffer.c_str();
}

// The deliberate golden copy of the file error reports as users read them: a change to one of
// these sentences must show here.
TEST(CFileException, TextForEveryCause) {
  const char* name = "C:\\dir\\f.txt";
  const struct {
    C cause;
    const char* text;
  } cases[] = {
      {C::None, "No error occurred."},
      {C::Generic, "An unknown error occurred while accessing C:\\dir\\f.txt."},
      {C::NotFound, "C:\\dir\\f.txt was not found."},
      {C::BadPath, "C:\\dir\\f.txt contains an invalid path."},
      {C::TooManyOpenFiles,
       "C:\\dir\\f.txt could not be opened because there are too many open files."},
      {C::AccessDenied, "Access to C:\\dir\\f.txt was denied."},
      {C::InvalidHandle, "An invalid file handle was associated with C:\\dir\\f.txt."},
      {C::RemoveCurrentDir,
       "C:\\dir\\f.txt could not be removed because it is the current directory."},
      {C::DirectoryFull, "C:\\dir\\f.txt could not be created because the directory is full."},
      {C::BadSeek, "Seek failed on C:\\dir\\f.txt"},
      {C::HardwareIo, "A hardware I/O error was reported while accessing C:\\dir\\f.txt."},
      {C::SharingViolation, "A sharing violation occurred while accessing C:\\dir\\f.txt."},
      {C::LockViolation, "A locking violation occurred while accessing C:\\dir\\f.txt."},
      {C::DiskFull, "Disk full while accessing C:\\dir\\f.txt."},
      {C::EndOfFile, "An attempt was made to access C:\\dir\\f.txt past its end."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, Text(c.cause, name));
}

// An inserted name is neither scanned again for placeholders nor used as a printf format: a "%1"
// or "%s" inside it must come out unchanged.
TEST(CFileException, NamesAreInsertedVerbatim) {
  EXPECT_EQ("Access to /t/%1.txt was denied.", Text(C::AccessDenied, "/t/%1.txt"));
  EXPECT_EQ("100% %s %d %%1 %n was not found.", Text(C::NotFound, "100% %s %d %%1 %n"));
  EXPECT_EQ("%1%1 was not found.", Text(C::NotFound, "%1%1"));
  EXPECT_EQ("日本語 ü was not found.", Text(C::NotFound, "日本語 ü"));
}

// An empty name and a null one are treated alike: words for a file without a name take the place
// of %1.
TEST(CFileException, EmptyNameIsAnUnnamedFile) {
  EXPECT_EQ("an unnamed file was not found.", Text(C::NotFound, ""));
  EXPECT_EQ("an unnamed file was not found.", Text(C::NotFound, nullptr));
  EXPECT_EQ("Access to an unnamed file was denied.", Text(C::AccessDenied, ""));
}

// Only a template whose first two characters are "%1" gets the start text. A leading space or "%2"
// does not count, and "%" and "" end before a digit could match.
TEST(CFileException, TheUnnamedFileAtASentencesStartHasItsOwnText) {
  const struct {
    const char* templ;
    unsigned id;
  } cases[] = {
      {"%1 was not found.", IDS_UNNAMED_FILE_START},
      {"%1", IDS_UNNAMED_FILE_START},
      {"Access to %1 was denied.", IDS_UNNAMED_FILE},
      {" %1 was not found.", IDS_UNNAMED_FILE},
      {"%2 and %1", IDS_UNNAMED_FILE},
      {"%", IDS_UNNAMED_FILE},
      {"", IDS_UNNAMED_FILE},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.id, CFileException::UnnamedFileTextId(c.templ)) << c.templ;
}

using support::IsUtf8;

TEST(CFileException, TextsThatFitAreWholeToTheLastByte) {
  // "Access to " and " was denied." are 22 bytes: a 489-byte name makes exactly 511.
  const std::string name = "/" + std::string(487, 'a') + "z";
  // With its terminator this report fills the 512 bytes of Text exactly; one more byte would start
  // the shortening. The closing "z" shows that the last byte of the name survives.
  EXPECT_EQ("Access to " + name + " was denied.", Text(C::AccessDenied, name.c_str()));
}

TEST(CFileException, LongNameIsShortenedInItsMiddleAndTheReasonStaysWhole) {
  const struct {
    C cause;
    const char* before;  // the template's words around the name
    const char* after;
  } templates[] = {
      {C::NotFound, "", " was not found."},
      {C::BadPath, "", " contains an invalid path."},
      {C::AccessDenied, "Access to ", " was denied."},
      {C::SharingViolation, "A sharing violation occurred while accessing ", "."},
      {C::BadSeek, "Seek failed on ", ""},
  };
  // One character each of one, two, three and four bytes in UTF-8, so the cuts meet every possible
  // width.
  const char* characters[] = {"a", "\xC3\xBC", "\xE6\x97\xA5", "\xF0\x9F\x98\x80"};
  for (const auto& t : templates) {
    for (const char* ch : characters) {
      // Names just over what fits, well over it, and with a character at every offset around
      // the middle.
      for (std::size_t extra : {1u, 2u, 3u, 4u, 5u, 700u}) {
        const std::string own = std::string(t.before) + t.after;
        // "/start/" and "/end.txt" are 15 bytes, and the loop fills the middle until the whole
        // report has at least 511 + extra bytes. For NotFound, whose own words take 15, an extra
        // of 1 with "a" gives a middle of 482 and a report of 512, one too many.
        std::string middle;
        while (own.size() + 15 + middle.size() < 511 + extra) middle += ch;
        const std::string name = "/start/" + middle + "/end.txt";
        SCOPED_TRACE(testing::Message() << own << ", " << name.size() << "-byte name");
        const std::string text = Text(t.cause, name.c_str());
        EXPECT_LE(text.size(), 511u);
        // Each of the two cuts can leave up to three bytes unused when a four-byte character does
        // not fit, hence the allowance of 6.
        EXPECT_GE(text.size(), 511u - 6) << "as much of the name as fits";
        EXPECT_TRUE(IsUtf8(text)) << "a character was split";
        const std::string head = t.before + std::string("/start/");
        const std::string tail = "/end.txt" + std::string(t.after);
        // Must come before the substr calls: the sizes are unsigned, so a text shorter than the
        // tail would make the subtraction wrap round.
        ASSERT_GE(text.size(), head.size() + tail.size() + 3);
        EXPECT_EQ(head, text.substr(0, head.size()));
        EXPECT_EQ(tail, text.substr(text.size() - tail.size()));
        // Start and end of the name, "..." between them, and nothing else.
        const std::size_t dots = text.find("...");
        ASSERT_NE(std::string::npos, dots);
        const std::string kept_start =
            text.substr(t.before ? std::strlen(t.before) : 0, dots - std::strlen(t.before));
        const std::string kept_end =
            text.substr(dots + 3, text.size() - std::strlen(t.after) - dots - 3);
        // What stands before the dots must be a prefix of the original name, and what stands after
        // them a suffix, so no byte is changed or moved.
        EXPECT_EQ(name.substr(0, kept_start.size()), kept_start);
        EXPECT_EQ(name.substr(name.size() - kept_end.size()), kept_end);
        // The sizes are unsigned, so the smaller is taken from the larger. The 4 covers an odd
        // byte in the split plus up to three bytes dropped for a split character.
        EXPECT_LE(kept_start.size() > kept_end.size() ? kept_start.size() - kept_end.size()
                                                      : kept_end.size() - kept_start.size(),
                  4u)
            << "as much of the start as of the end";
      }
    }
  }
}

TEST(CFileException, SmallBuffersHoldWhatFits) {
  // The report and its dots would need 26 bytes, so at 4 the text is simply cut after three; at 1
  // there is room for the terminator only.
  EXPECT_EQ("Acc", Text(C::AccessDenied, "n", 4));
  EXPECT_EQ("", Text(C::AccessDenied, "n", 1));
  // Part of a character is dropped, whichever of its bytes the cut falls after.
  const struct {
    const char* name;
    unsigned size;
    const char* text;
  } cases[] = {
      {"\xC3\xBC", 2, ""},
      {"\xC3\xBC", 3, "\xC3\xBC"},
      {"\xE6\x97\xA5", 2, ""},
      {"\xE6\x97\xA5", 3, ""},
      {"\xE6\x97\xA5", 4, "\xE6\x97\xA5"},
      {"a\xE6\x97\xA5", 4, "a"},
      {"\xF0\x9F\x98\x80", 2, ""},
      {"\xF0\x9F\x98\x80", 3, ""},
      {"\xF0\x9F\x98\x80", 4, ""},
      {"\xF0\x9F\x98\x80", 5, "\xF0\x9F\x98\x80"},
      {"ab\xF0\x9F\x98\x80", 5, "ab"},
  };
  // The NotFound text begins with the name, so the cut falls inside it. In 4 bytes, "a" and a
  // three-byte character need four besides the terminator, so only "a" stays.
  for (const auto& c : cases) {
    EXPECT_EQ(c.text, Text(C::NotFound, c.name, c.size)) << c.name << " in " << c.size;
  }
}

TEST(CFileException, RoomForTheReasonAndTheDotsAloneKeepsTheReason) {
  // "Access to " and " was denied." are 22 bytes: with "..." and the terminator, 26.
  const std::string latin = "/" + std::string(600, 'a') + "z";
  std::string cjk;
  while (cjk.size() < 600) cjk += "\xE6\x97\xA5";
  // The name is held by reference, so latin and cjk must outlive the table. Both are far longer
  // than the buffers, so no case fits whole.
  const struct {
    const std::string& name;
    unsigned size;
    std::string text;
  } cases[] = {
      {latin, 26, "Access to ... was denied."},
      {latin, 27, "Access to /... was denied."},
      {latin, 28, "Access to /...z was denied."},
      // Up to two bytes for each end: no room for a whole character.
      {cjk, 26, "Access to ... was denied."},
      {cjk, 28, "Access to ... was denied."},
      {cjk, 30, "Access to ... was denied."},
      {cjk, 31, "Access to \xE6\x97\xA5... was denied."},
      {cjk, 32, "Access to \xE6\x97\xA5...\xE6\x97\xA5 was denied."},
      // Without room for the dots the text is cut, as any text that does not fit.
      {latin, 25, "Access to /" + std::string(13, 'a')},
  };
  // What exceeds 26 bytes is shared between the ends, the odd byte going to the start. For the
  // three-byte characters, 30 leaves 2 and 2, so none fits; 31 leaves 3 and 2, so one fits at the
  // start; 32 leaves 3 and 3. At 25 the dots have no room, and the first 24 bytes of the full
  // report remain.
  for (const auto& c : cases) {
    EXPECT_EQ(c.text, Text(C::AccessDenied, c.name.c_str(), c.size)) << c.size << " bytes";
  }
}

}  // namespace
