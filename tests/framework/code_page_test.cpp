// The narrow/UTF-16 conversions at the code pages that a program meets where Windows ignores
// the manifest's UTF-8 (1252 Western, 1251 Cyrillic) and at UTF-8: what a code page holds comes
// through exactly, and what it does not is refused, never swapped for a look-alike.
#include "framework/text/code_page_win.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr UINT kWestern = 1252;
constexpr UINT kCyrillic = 1251;
constexpr UINT kUtf8 = CP_UTF8;

struct NarrowCase {
  const char* what;
  std::wstring wide;
  UINT code_page;
  const char* narrow;  // null: refused
};

std::string Narrow(const std::wstring& wide, UINT code_page, bool* converted) {
  char out[64];
  std::memset(out, '#', sizeof out);
  *converted = NarrowFromWide(wide.data(), wide.size(), out, sizeof out, code_page);
  return *converted ? std::string(out) : std::string();
}

TEST(NarrowFromWide, HoldsWhatTheCodePageHoldsAndRefusesTheRest) {
  const NarrowCase cases[] = {
      // U+0100 best-fits to "A" in 1252 and 1251: another file's name.
      {"A with macron", L"\u0100.txt", kWestern, nullptr},
      {"A with macron", L"\u0100.txt", kCyrillic, nullptr},
      {"A with macron", L"\u0100.txt", kUtf8, "\xC4\x80.txt"},
      {"e acute", L"\u00E9.txt", kWestern, "\xE9.txt"},
      {"e acute", L"\u00E9.txt", kCyrillic, nullptr},  // best fit: "e"
      {"e acute", L"\u00E9.txt", kUtf8, "\xC3\xA9.txt"},
      {"Zhe", L"\u0416.txt", kWestern, nullptr},
      {"Zhe", L"\u0416.txt", kCyrillic, "\xC6.txt"},
      {"Zhe", L"\u0416.txt", kUtf8, "\xD0\x96.txt"},
      {"infinity", L"\u221E", kWestern, nullptr},     // best fit: "8"
      {"fullwidth A", L"\uFF21", kWestern, nullptr},  // best fit: "A"
      {"CJK", L"\u65E5\u672C", kWestern, nullptr},
      {"CJK", L"\u65E5\u672C", kUtf8, "\xE6\x97\xA5\xE6\x9C\xAC"},
      // A question mark of its own is a character like any other, not the default one.
      {"question mark", L"a?b.txt", kWestern, "a?b.txt"},
      {"question mark", L"a?b.txt", kCyrillic, "a?b.txt"},
      {"outside the BMP", L"\U0001F600", kUtf8, "\xF0\x9F\x98\x80"},
      {"outside the BMP", L"\U0001F600", kWestern, nullptr},
      // A lone surrogate (a name that NTFS allows) has no form in any narrow code page.
      {"lone surrogate", std::wstring(L"x") + wchar_t(0xD800) + L"y", kUtf8, nullptr},
      {"lone surrogate", std::wstring(L"x") + wchar_t(0xD800) + L"y", kWestern, nullptr},
      {"empty", L"", kWestern, ""},
  };
  for (const NarrowCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(c.code_page));
    bool converted = false;
    std::string got = Narrow(c.wide, c.code_page, &converted);
    if (c.narrow == nullptr) {
      EXPECT_FALSE(converted) << "became \"" << got << "\"";
      continue;
    }
    ASSERT_TRUE(converted);
    EXPECT_EQ(c.narrow, got);
    // What was held comes back as it was.
    wchar_t back[64];
    ASSERT_TRUE(WideFromNarrow(got.c_str(), back, 64, c.code_page));
    EXPECT_EQ(c.wide, std::wstring(back));
  }
}

TEST(NarrowFromWide, TheAnsiCodePageIsTheDefault) {
  // This test program's manifest sets UTF-8, as the programs' do.
  ASSERT_EQ(kUtf8, GetACP());
  char out[16];
  ASSERT_TRUE(NarrowFromWide(L"\u0100", 1, out, sizeof out));
  EXPECT_STREQ("\xC4\x80", out);
  wchar_t back[4];
  ASSERT_TRUE(WideFromNarrow("\xC4\x80", back, 4));
  EXPECT_EQ(std::wstring(L"\u0100"), std::wstring(back));
}

TEST(NarrowFromWide, AConversionThatDoesNotFitFailsWhole) {
  for (UINT code_page : {kWestern, kUtf8}) {
    char out[4];
    EXPECT_FALSE(NarrowFromWide(L"abcd", 4, out, sizeof out, code_page)) << code_page;
    EXPECT_TRUE(NarrowFromWide(L"abc", 3, out, sizeof out, code_page)) << code_page;
    EXPECT_STREQ("abc", out);
  }
  char three[3];
  EXPECT_FALSE(NarrowFromWide(L"\u00E9a", 2, three, sizeof three, kUtf8));  // 3 bytes + NUL
}

// A buffer of one byte holds the terminator only: the empty text fits, any other does not, and
// nothing is written past it.
TEST(NarrowFromWide, AOneByteBufferHoldsOnlyTheEmptyText) {
  const struct {
    std::wstring wide;
    UINT code_page;
    bool fits;
  } cases[] = {
      {L"", kWestern, true}, {L"", kUtf8, true},        {L"a", kWestern, false},
      {L"a", kUtf8, false},  {L"\u00E9", kUtf8, false}, {L"\u0416", kCyrillic, false},
  };
  for (const auto& c : cases) {
    char out[4];
    std::memset(out, '#', sizeof out);
    bool converted = NarrowFromWide(c.wide.data(), c.wide.size(), out, 1, c.code_page);
    EXPECT_EQ(c.fits, converted) << c.wide.size() << " units at " << c.code_page;
    if (converted) {
      EXPECT_EQ('\0', out[0]);
    }
    EXPECT_EQ(std::string("###"), std::string(out + 1, 3)) << "written past the buffer";
  }
}

TEST(WideFromNarrow, RefusesBytesThatAreNoCharacterOfTheCodePage) {
  const struct {
    const char* narrow;
    UINT code_page;
    const wchar_t* wide;  // null: refused
  } cases[] = {
      {"\xE9.txt", kWestern, L"\u00E9.txt"},
      {"\xE9.txt", kUtf8, nullptr},  // not UTF-8: would become U+FFFD
      {"\xC3\xA9", kUtf8, L"\u00E9"},
      {"\xC3\xA9", kWestern, L"\u00C3\u00A9"},  // two characters of 1252, read as such
      {"\xC6", kCyrillic, L"\u0416"},
      {"\xED\xA0\x80", kUtf8, nullptr},  // an encoded surrogate
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.narrow) + " at " + std::to_string(c.code_page));
    wchar_t wide[16];
    bool converted = WideFromNarrow(c.narrow, wide, 16, c.code_page);
    if (c.wide == nullptr) {
      EXPECT_FALSE(converted);
    } else {
      ASSERT_TRUE(converted);
      EXPECT_EQ(std::wstring(c.wide), std::wstring(wide));
    }
  }
}

TEST(LossyNarrowFromWide, ShowsWhatTheCodePageCannotHoldAsItsDefaultCharacter) {
  const struct {
    std::wstring wide;
    UINT code_page;
    const char* shown;
  } cases[] = {
      {L"Z:\\tmp\\\u0100.txt", kWestern, "Z:\\tmp\\?.txt"},  // not "A.txt"
      {L"\u221E \u00E9", kWestern, "? \xE9"},
      {L"\u0416\u0100", kCyrillic, "\xC6?"},
      {L"\u0100", kUtf8, "\xC4\x80"},
      {std::wstring(L"x") + wchar_t(0xD800), kUtf8, "x\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    char out[32];
    LossyNarrowFromWide(c.wide.data(), c.wide.size(), out, sizeof out, c.code_page);
    EXPECT_EQ(c.shown, std::string(out)) << c.code_page;
  }
  // Cut short, never inside a character: "é" takes two bytes in UTF-8.
  char small[4];
  LossyNarrowFromWide(L"ab\u00E9", 3, small, sizeof small, kUtf8);
  EXPECT_STREQ("ab", small);
  LossyNarrowFromWide(L"a\U0001F600", 3, small, sizeof small, kUtf8);
  EXPECT_STREQ("a", small);
}

// A buffer of one byte gets the empty text, and nothing past it; one of none is left alone.
TEST(LossyNarrowFromWide, AOneByteBufferGetsTheEmptyText) {
  for (UINT code_page : {kWestern, kCyrillic, kUtf8}) {
    for (const std::wstring& wide :
         {std::wstring(L"abc"), std::wstring(L"\u0416"), std::wstring(L"\u65E5"), std::wstring()}) {
      SCOPED_TRACE(std::to_string(wide.size()) + " units at " + std::to_string(code_page));
      char out[4];
      std::memset(out, '#', sizeof out);
      LossyNarrowFromWide(wide.data(), wide.size(), out, 1, code_page);
      EXPECT_EQ(std::string("\0###", 4), std::string(out, 4));
      std::memset(out, '#', sizeof out);
      LossyNarrowFromWide(wide.data(), wide.size(), out, 0, code_page);
      EXPECT_EQ(std::string("####"), std::string(out, 4)) << "written to a buffer of none";
    }
  }
}

}  // namespace
