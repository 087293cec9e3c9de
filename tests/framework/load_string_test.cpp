// The framework's texts as the running program gets them: from the string table compiled
// into the program on Windows, from the built-in table elsewhere. Both are made from
// framework/text/texts.inc, which this test reads as well (texts.h); the sentences themselves are
// pinned where they are shown (file_exception_test.cpp, exceptions_test.cpp, the shell tests).
#include "framework/text/load_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "framework/text/exceptions.h"
#include "framework/text/text_ids.h"
#include "framework/text/texts.h"

namespace {

constexpr unsigned kLastCause = static_cast<unsigned>(FileErrorCause::EndOfFile);

TEST(LoadFrameworkString, EveryTextLoads) {
  for (const FrameworkText& t : kFrameworkTexts) {
    char buffer[512] = "junk";
    EXPECT_EQ(static_cast<int>(std::strlen(t.text)),
              LoadFrameworkString(t.id, buffer, sizeof buffer))
        << t.id;
    EXPECT_STREQ(t.text, buffer) << t.id;
  }
}

TEST(LoadFrameworkString, ABufferOfTheTextsLengthTakesAllItHoldsAndNothingPastIt) {
  constexpr char kGuard = '\x5A';
  for (const FrameworkText& t : kFrameworkTexts) {
    const std::size_t length = std::strlen(t.text);
    // Room for the text and its terminator, then one byte short of it: the text cut by one.
    for (std::size_t size : {length + 1, length}) {
      SCOPED_TRACE(testing::Message() << t.id << " in " << size << " bytes");
      char buffer[513];
      ASSERT_LT(size, sizeof buffer);
      std::memset(buffer, kGuard, sizeof buffer);
      const std::string expected(t.text, size - 1);
      EXPECT_EQ(static_cast<int>(expected.size()),
                LoadFrameworkString(t.id, buffer, static_cast<int>(size)));
      EXPECT_EQ(expected, buffer);
      EXPECT_EQ(kGuard, buffer[size]) << "expected the byte after the buffer untouched";
    }
  }
}

TEST(LoadFrameworkString, TheTextsAreExactlyTheNamedOnesAndOneTemplatePerCause) {
  std::set<unsigned> named = {IDS_UNNAMED_FILE,   IDS_UNNAMED_FILE_START, IDS_OUT_OF_MEMORY,
                              IDS_INTERNAL_ERROR, IDS_COMMAND_FAILED,     IDS_NOT_SUPPORTED};
  for (unsigned cause = 0; cause <= kLastCause; ++cause) {
    const unsigned id = IDS_FILE_ERROR_FIRST + cause;
    named.insert(id);
    char text[512];
    ASSERT_GT(LoadFrameworkString(id, text, sizeof text), 0) << "cause " << cause;
    // Every template but "no error" names the file.
    EXPECT_EQ(cause != 0, std::strstr(text, "%1") != nullptr) << "cause " << cause << ": " << text;
  }
  std::set<unsigned> listed;
  for (const FrameworkText& t : kFrameworkTexts) listed.insert(t.id);
  EXPECT_EQ(std::size(kFrameworkTexts), listed.size()) << "an id is listed twice";
  EXPECT_EQ(named, listed);
}

TEST(LoadFrameworkString, UnknownIdGivesNothingAndLongTextsAreCut) {
  char buffer[16] = "junk";
  EXPECT_EQ(0, LoadFrameworkString(IDS_FILE_ERROR_FIRST + kLastCause + 1, buffer, sizeof buffer));
  EXPECT_STREQ("", buffer);
  EXPECT_EQ(0, LoadFrameworkString(1, buffer, sizeof buffer));
  EXPECT_EQ(15, LoadFrameworkString(IDS_INTERNAL_ERROR, buffer, sizeof buffer));
  EXPECT_STREQ("Internal applic", buffer);
}

}  // namespace
