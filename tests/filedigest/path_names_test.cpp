// Paths in every script and of every shape on real files: the path limit counted in UTF-16
// code units, long reports that keep their reason, errors that name the file that was tried,
// the empty path, and names that Windows takes for devices.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "filedigest/file_digest.h"
#include "framework/files/file_os.h"
#include "framework/files/path_limits.h"
#include "framework/text/exceptions.h"
#include "tests/support/raised.h"
#include "tests/support/scratch.h"
#include "tests/support/seams.h"
#include "tests/support/utf8.h"

namespace {

using scratch::kSep;

constexpr char kAbcDigest[] = "0x900150983CD24FB0D6963F7D28E17F72";

// What one ComputeFileDigest gave: the digest text, or the error's cause, name and text.
struct Outcome {
  std::string digest;
  bool file_error = false;
  FileErrorCause cause = FileErrorCause::None;
  std::string name;
  std::string text;
};

Outcome Digest(const std::string& path) {
  Outcome outcome;
  support::RaisedFileError raised = support::CatchFileError(
      [&] { outcome.digest = FormatDigestText(ComputeFileDigest(path.c_str())).GetString(); });
  outcome.file_error = raised.raised;
  outcome.cause = raised.cause;
  outcome.name = raised.name;
  outcome.text = raised.text;
  return outcome;
}

// The digest on a thread of its own: a path that reaches a device instead of its file can
// block in a read for good, and the test must then fail rather than hang. A thread that
// answered is joined, not detached: under Wine a new thread now and then never started while a
// detached one was still ending, and the wait below took that for a hang.
Outcome DigestOrGiveUp(const std::string& path) {
  auto task = std::make_shared<std::packaged_task<Outcome()>>([path] { return Digest(path); });
  std::future<Outcome> result = task->get_future();
  std::thread worker([task] { (*task)(); });
  if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    std::fprintf(stderr, "FAILED: no answer for %s after 60 s: it hangs\n", path.c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  worker.join();
  return result.get();
}

using support::IsUtf8;

// Checks a report on `name`: the whole text when it fits in 511 bytes; otherwise the
// template's words whole, the name's start and end around "...", valid UTF-8.
void ExpectReport(const std::string& text, const std::string& before, const std::string& name,
                  const std::string& after) {
  const std::string whole = before + name + after;
  if (whole.size() <= 511) {
    EXPECT_EQ(whole, text);
    return;
  }
  EXPECT_LE(text.size(), 511u);
  EXPECT_TRUE(IsUtf8(text)) << text;
  ASSERT_GT(text.size(), before.size() + after.size() + 40) << text;
  EXPECT_EQ(before, text.substr(0, before.size())) << text;
  EXPECT_EQ(after, text.substr(text.size() - after.size())) << text;
  EXPECT_EQ(name.substr(0, 20), text.substr(before.size(), 20)) << text;
  EXPECT_EQ(name.substr(name.size() - 20), text.substr(text.size() - after.size() - 20, 20))
      << text;
  EXPECT_NE(std::string::npos, text.find("...")) << text;
}

// A path under the folder `base` (a full path) of exactly `units` UTF-16 code units, made of
// `ch` and as few ASCII letters as the count needs, in components well under the file
// system's 255-byte name limit. Its folders are created if need be and `make_folders` is set.
std::string PathOfUnits(const std::string& base, std::size_t units, const std::string& ch,
                        bool make_folders = true) {
  const std::size_t ch_units = Utf16Length(ch.c_str());
  const std::size_t per_folder = 25;  // characters
  std::string path = base;
  std::size_t left = units - Utf16Length(base.c_str());
  while (left > 2 * (1 + per_folder * ch_units)) {
    path += kSep;
    for (std::size_t i = 0; i < per_folder; ++i) path += ch;
    left -= 1 + per_folder * ch_units;
    if (make_folders && !scratch::Exists(path)) scratch::MakeFolder(path);
  }
  path += kSep;
  --left;
  for (; left >= ch_units + 1; left -= ch_units) path += ch;
  path += std::string(left, 'x');
  EXPECT_EQ(units, Utf16Length(path.c_str())) << path;
  return path;
}

// Characters of every width, each with the UTF-16 units it takes.
const struct Script {
  const char* name;
  const char* ch;
} kScripts[] = {
    {"Latin", "a"},
    {"Cyrillic", "\xD0\x96"},
    {"CJK", "\xE6\x97\xA5"},
    {"outside the BMP", "\xF0\x9F\x98\x80"},
};

TEST(PathLimit, CountsUtf16UnitsInEveryScript) {
  for (const Script& script : kScripts) {
    scratch::Folder folder;
    const std::string prefix = folder.Full() + kSep;
    const std::string current = scratch::CurrentFolder() + kSep;
    for (std::size_t units : {259u, 260u}) {
      const std::string path = PathOfUnits(folder.Full(), units, script.ch);
      scratch::WriteBytes(path, "abc");  // there, whether or not it may be opened
      // The same file by its absolute path, and relative to the current folder (shorter as
      // given, as long once made full).
      const std::string relative = path.substr(current.size());
      for (const std::string& given : {path, relative}) {
        SCOPED_TRACE(testing::Message() << script.name << ", " << units << " units, "
                                        << given.size() << " bytes: " << given);
        Outcome outcome = Digest(given);
        if (units < kMaxPath) {
          EXPECT_EQ(kAbcDigest, outcome.digest) << outcome.text;
        } else {
          EXPECT_EQ(FileErrorCause::BadPath, outcome.cause);
          EXPECT_EQ(given, outcome.name) << "the path as given";
          ExpectReport(outcome.text, "", given, " contains an invalid path.");
        }
      }
    }
  }
}

TEST(FileErrorReport, LongPathKeepsItsReasonForEveryCause) {
  scratch::Folder folder;
  // 259 Cyrillic units: about 500 bytes, too long for the report with any template's words.
  const std::string long_folder = PathOfUnits(folder.Full(), 259, "\xD0\x96");
  scratch::MakeFolder(long_folder);
  const std::string missing = PathOfUnits(folder.Full(), 259, "\xD0\xAF");
  const std::string too_long = PathOfUnits(folder.Full(), 400, "\xD0\x99", false);
  const struct {
    const char* what;
    std::string path;
    FileErrorCause cause;
    const char* before;
    const char* after;
  } cases[] = {
      {"not found", missing, FileErrorCause::NotFound, "", " was not found."},
      {"invalid path", too_long, FileErrorCause::BadPath, "", " contains an invalid path."},
      {"access denied", long_folder, FileErrorCause::AccessDenied, "Access to ", " was denied."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome outcome = Digest(c.path);
    EXPECT_EQ(c.cause, outcome.cause);
    EXPECT_EQ(c.path, outcome.name);
    ExpectReport(outcome.text, c.before, c.path, c.after);
  }
  EXPECT_FALSE(scratch::Exists(missing));
}

TEST(ComputeFileDigest, EmptyPathIsAnInvalidPathWithNoName) {
  Outcome outcome = Digest("");
  EXPECT_EQ(FileErrorCause::BadPath, outcome.cause);
  EXPECT_EQ("", outcome.name);
  EXPECT_EQ("an unnamed file contains an invalid path.", outcome.text);
}

TEST(ComputeFileDigest, NamesWithWildcardsAreNamedAsGiven) {
  scratch::Folder folder;
  scratch::WriteBytes(folder.Path("report.txt"), "abc");
  for (const char* name : {"rep?rt.txt", "*", "r*.txt", "report.tx?", "<eport.txt"}) {
    SCOPED_TRACE(name);
    Outcome outcome = Digest(folder.Path(name));
    ASSERT_TRUE(outcome.file_error) << "hashed another file: " << outcome.digest;
    EXPECT_EQ(folder.Full() + kSep + name, outcome.name);
    EXPECT_NE(std::string::npos, outcome.text.find(outcome.name)) << outcome.text;
  }
}

TEST(ComputeFileDigest, FilesNamedLikeDevicesAreHashedAsThoseFiles) {
  scratch::Folder folder;
  scratch::MakeFolder(folder.Path("empty"));
  const char* names[] = {"nul.txt", "NUL.TXT",  "nul",      "con",       "CON.txt",
                         "prn",     "Prn.log",  "aux.txt",  "AUX",       "com1.txt",
                         "COM1",    "com9.dat", "lpt1.txt", "LPT9",      "lpt3.x.y",
                         "conin$",  "clock$",   "CONOUT$",  "conin$.txt"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string path = folder.Path(name);
    scratch::WriteBytes(path, "abc");
    Outcome outcome = DigestOrGiveUp(path);
    EXPECT_EQ(kAbcDigest, outcome.digest) << outcome.text;
    // By its absolute path too.
    outcome = DigestOrGiveUp(folder.Full() + kSep + name);
    EXPECT_EQ(kAbcDigest, outcome.digest) << outcome.text;
    // A missing one is named by its own full path, never as a device.
    const std::string missing = folder.Path("empty") + kSep + name;
    outcome = DigestOrGiveUp(missing);
    EXPECT_EQ(FileErrorCause::NotFound, outcome.cause);
    EXPECT_EQ(folder.Full() + kSep + "empty" + kSep + name + " was not found.", outcome.text);
    EXPECT_FALSE(scratch::Exists(missing));
  }
}

#ifdef _WIN32
// The digest of the file of exactly that name in `folder`, reached by its "\\?\" path.
std::string LiteralDigest(const scratch::Folder& folder, const std::string& name) {
  return Digest("\\\\?\\" + folder.FullPath(name)).digest;
}

TEST(ComputeFileDigest, DeviceNamesLoseTrailingDotsAndSpacesAsWindowsReadsThem) {
  // Every file here has a name of its own on disk and different bytes: each path must reach
  // the one file that Windows names, or none.
  scratch::Folder folder;
  scratch::MakeFolder(folder.Path("only"));
  for (const char* name : {"nul", "nul.", "aux.txt", "aux.txt  ", "only\\nul "}) {
    scratch::WriteBytes(folder.Path(name), std::string("the file ") + name);
  }
  const struct {
    const char* name;
    const char* file;  // the file hashed, or when null the error:
    FileErrorCause cause = FileErrorCause::None;
    std::string error_name = "";
  } cases[] = {
      {"nul.", "nul"},
      {"NUL. .", "nul"},
      {"aux.txt  ", "aux.txt"},
      {"AUX.TXT.", "aux.txt"},
      {"only\\nul ", nullptr, FileErrorCause::NotFound, folder.FullPath("only\\nul")},
      {"only\\nul...", nullptr, FileErrorCause::NotFound, folder.FullPath("only\\nul")},
      // With a colon, a device name names the device and no file.
      {"nul:", nullptr, FileErrorCause::BadPath, folder.Path("nul:")},
      {"con:", nullptr, FileErrorCause::BadPath, folder.Path("con:")},
      {"com1:", nullptr, FileErrorCause::BadPath, folder.Path("com1:")},
      {"nul:.txt", nullptr, FileErrorCause::BadPath, folder.Path("nul:.txt")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome = DigestOrGiveUp(folder.Path(c.name));
    if (c.file != nullptr) {
      const std::string expected = LiteralDigest(folder, c.file);
      ASSERT_NE(LiteralDigest(folder, c.name), expected) << "the fixture's bytes";
      EXPECT_EQ(expected, outcome.digest) << outcome.text;
    } else {
      EXPECT_TRUE(outcome.file_error) << "hashed " << outcome.digest;
      EXPECT_EQ(c.cause, outcome.cause);
      EXPECT_EQ(c.error_name, outcome.name);
    }
  }
  EXPECT_FALSE(scratch::Exists(folder.Path("only\\nul")));
}

TEST(ComputeFileDigest, VerbatimPathsAreOpenedAndNamedAsWritten) {
  scratch::Folder folder;
  scratch::MakeFolder(folder.Path("sub"));
  scratch::WriteBytes(folder.Path("a.txt"), "abc");
  // "\\?\" and the NT form "\??\" both reach the file system as written.
  for (const char* prefix : {"\\\\?\\", "\\??\\"}) {
    const std::string verbatim = prefix + folder.Full();
    SCOPED_TRACE(verbatim);
    EXPECT_EQ(kAbcDigest, Digest(verbatim + "\\a.txt").digest);
    // Each would name a.txt if the path were normalised: the name is the path tried.
    const struct {
      std::string path;
      FileErrorCause cause;
      const char* reason;
    } cases[] = {
        {verbatim + "\\a.txt.", FileErrorCause::NotFound, " was not found."},
        {verbatim + "\\a.txt ", FileErrorCause::NotFound, " was not found."},
        {verbatim + "\\sub\\..\\a.txt", FileErrorCause::BadPath, " contains an invalid path."},
        {verbatim + "\\.\\a.txt", FileErrorCause::BadPath, " contains an invalid path."},
        {verbatim + "/a.txt", FileErrorCause::BadPath, " contains an invalid path."},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.path);
      Outcome outcome = Digest(c.path);
      EXPECT_TRUE(outcome.file_error) << "hashed " << outcome.digest;
      EXPECT_EQ(c.cause, outcome.cause);
      EXPECT_EQ(c.path + c.reason, outcome.text);
    }
  }
}

TEST(ComputeFileDigest, ConsoleNamesAreTheBareNamesInAnyCase) {
  // GetFullPathNameW makes "C:\\dir\\CONIN$" of them on Windows, and so no device: the names
  // themselves say that CreateFileW would open the console.
  const struct {
    const wchar_t* path;
    bool console;
  } cases[] = {
      {L"CONIN$", true},      {L"conout$", true},        {L"CoNiN$", true},
      {L"CONIN$.", true},     {L"conout$ . ", true},     {L"dir\\CONIN$", true},
      {L"C:CONOUT$", true},   {L"C:\\dir/conin$", true}, {L"\\\\server\\share\\CONOUT$", true},
      {L"CONIN$.txt", false}, {L"xconin$", false},       {L"CONIN", false},
      {L"CONOUT", false},     {L"CONIN$\\", false},      {L"CON", false},
      {L"CONIN$:", false},    {L"CON\x0130N$", false},   {L"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.console, file_os::NamesTheConsole(c.path)) << testing::PrintToString(c.path);
  }
}

// The names that reach CreateFileW, seen through the seam and passed on to the real call.
struct OpenedNames {
  static inline std::vector<std::wstring> s_names;
  static inline CFileOsCalls s_real;

  static long Open(const wchar_t* name, CFile::Handle* handle) {
    s_names.push_back(name);
    return s_real.open(name, handle);
  }
};

// An ASCII text as UTF-16.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

TEST(ComputeFileDigest, SeamConsoleNamesReachCreateFileAsFilesInTheirFolder) {
  // CreateFileW opens the console for "CONIN$" and "CONOUT$", in any case, where Wine opens the
  // file of that name: what shows here is the name that reaches it, the file's "\\?\" path.
  scratch::Folder folder;
  scratch::MakeFolder(folder.Path("empty"));
  for (const char* name : {"CONIN$", "conout$", "xconin$"}) {
    scratch::WriteBytes(folder.Path(name), std::string("the file ") + name);
  }
  const std::string full = folder.Full();
  ASSERT_EQ(Wide(full).size(), full.size()) << "an ASCII folder";
  const struct {
    std::string path;
    const char* file;    // the file that it names
    bool in_its_folder;  // reaches CreateFileW by the file's own "\\?\" path, else as given
  } cases[] = {
      {folder.Path("CONIN$"), "CONIN$", true},    {folder.FullPath("conout$"), "conout$", true},
      {folder.Path("CONIN$."), "CONIN$", true},   {folder.FullPath("conout$ . "), "conout$", true},
      {folder.Path("xconin$"), "xconin$", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string expected = LiteralDigest(folder, c.file);
    Outcome outcome;
    {
      support::ScopedFileOsCalls seam({nullptr, nullptr, OpenedNames::Open});
      OpenedNames::s_real = seam.Previous();
      OpenedNames::s_names.clear();
      outcome = DigestOrGiveUp(c.path);
    }
    EXPECT_EQ(expected, outcome.digest) << outcome.text;
    const std::wstring reached =
        c.in_its_folder ? L"\\\\?\\" + Wide(folder.FullPath(c.file)) : Wide(c.path);
    EXPECT_EQ(std::vector<std::wstring>{reached}, OpenedNames::s_names);
  }
  // A missing one is named by its own full path, and looked for as a file.
  const struct {
    const char* given;
    const char* name;  // as Windows reads it
  } missing_cases[] = {{"CONIN$", "CONIN$"}, {"CONOUT$ ", "CONOUT$"}, {"conin$..", "conin$"}};
  for (const auto& c : missing_cases) {
    SCOPED_TRACE(c.given);
    support::ScopedFileOsCalls seam({nullptr, nullptr, OpenedNames::Open});
    OpenedNames::s_real = seam.Previous();
    OpenedNames::s_names.clear();
    const std::string missing = folder.Path("empty") + kSep + c.given;
    const std::string named = folder.FullPath("empty") + kSep + c.name;
    Outcome outcome = DigestOrGiveUp(missing);
    EXPECT_EQ(named + " was not found.", outcome.text);
    EXPECT_EQ(std::vector<std::wstring>{L"\\\\?\\" + Wide(named)}, OpenedNames::s_names);
    EXPECT_FALSE(scratch::Exists(missing));
  }
}
#endif

#ifndef _WIN32
TEST(MakeFullPath, APathAsLongAsTheNameBufferIsRefusedInsideIt) {
  // The field after the name's buffer: a terminator written one byte past the buffer lands in
  // it, and only there shows.
  const std::string current = scratch::CurrentFolder() + kSep;
  for (std::size_t bytes : {kMaxPathBytes, kMaxPathBytes - 1}) {
    const std::string absolute = "/" + std::string(bytes - 1, 'a');
    const std::string relative(bytes - current.size(), 'b');
    for (const std::string& given : {absolute, relative}) {
      SCOPED_TRACE(testing::Message() << bytes << " bytes in full, " << given.size() << " given");
      file_os::FullPath full;
      full.bypass_device = true;
      EXPECT_FALSE(file_os::MakeFullPath(given.c_str(), &full));
      EXPECT_TRUE(full.bypass_device) << "written past the name's buffer";
    }
  }
}
#endif

}  // namespace
