// Path lengths counted in UTF-16 code units, as Windows counts its path limit.
#include "framework/files/path_limits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf16Length, CountsCodeUnitsOfEachKindOfSequence) {
  const struct {
    const char* what;
    // Built from a literal, so a row ends at its first zero byte; a text with a zero inside would
    // be silently cut short here.
    std::string text;
    // A well-formed sequence gives one unit, or two if it has four bytes, and each byte outside
    // one gives one: F0 9F 98 80, "x", F4 8F BF BF make 2 + 1 + 2 = 5, while E6 97 "x" makes 1 + 1
    // + 1 = 3.
    std::size_t units;
  } cases[] = {
      {"empty", "", 0},
      {"ASCII", "C:\\dir\\a.txt", 12},
      {"two-byte (Latin, Cyrillic)", "\xC3\xBC\xD0\x96", 2},
      {"three-byte (CJK)", "\xE6\x97\xA5\xE6\x9C\xAC", 2},
      {"four-byte: a surrogate pair each", "\xF0\x9F\x98\x80x\xF4\x8F\xBF\xBF", 5},
      {"lowest three- and four-byte forms", "\xE0\xA0\x80\xF0\x90\x80\x80", 3},
      {"stray continuation bytes count one each", "\x80\xBF", 2},
      {"a lead byte cut short counts one, the next character its own", "\xE6\x97x", 3},
      {"overlong forms are bytes", "\xC0\xAF\xE0\x80\xAF", 5},
      {"overlong four-byte forms are bytes", "\xF0\x80\x80\x80\xF0\x8F\xBF\xBF", 8},
      {"encoded surrogates are bytes", "\xED\xA0\x80", 3},
      {"beyond U+10FFFF is bytes", "\xF4\x90\x80\x80", 4},
      {"bytes that never lead", "\xF5\xFF", 2},
      {"F5 to F7 lead nothing, even before continuation bytes",
       "\xF5\x80\x80\x80\xF6\x90\x80\x80\xF7\xBF\xBF\xBF", 12},
  };
  for (const auto& c : cases) {
    // Without a length the count must end at the terminator, and agree with the counted form
    // below.
    EXPECT_EQ(c.units, Utf16Length(c.text.c_str())) << c.what;
    EXPECT_EQ(c.units, Utf16Length(c.text.data(), c.text.size())) << c.what;
  }
}

TEST(Utf16Length, CountsOnlyTheGivenBytes) {
  // A four-byte character cut by the length counts its bytes one by one.
  EXPECT_EQ(3u, Utf16Length("\xF0\x9F\x98\x80", 3));
  // The length wins over the terminator: reading on to "b" would give 2.
  EXPECT_EQ(1u, Utf16Length("ab", 1));
}

}  // namespace
