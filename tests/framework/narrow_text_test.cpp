// The characters of narrow text in UTF-8 and in the double-byte code pages: where each begins,
// and the path limit's count of UTF-16 units in each. Under Wine, checked against Windows' own
// tables of every code page.
#include "framework/text/narrow_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/files/path_limits.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Shift JIS (932) bytes: "ア" is 83 41 (its second byte an "A"), "ソ" 83 5C and "表" 95 5C (a
// "\" each), "日" 93 FA; a half-width katakana "ｱ" is the one byte B1.
#define KATAKANA_A "\x83\x41"
#define KATAKANA_SO "\x83\x5C"
#define HYO "\x95\x5C"
#define NICHI "\x93\xFA"

const struct {
  const char* what;
  unsigned code_page;
  std::string text;
  std::vector<std::size_t> starts;  // where each character begins
  std::size_t units;                // UTF-16 code units
} kTexts[] = {
    {"932: ASCII", 932, "C:\\a", {0, 1, 2, 3}, 4},
    {"932: two-byte characters whose second byte is ASCII",
     932,
     KATAKANA_A KATAKANA_SO "x" HYO,
     {0, 2, 4, 5},
     4},
    {"932: lead bytes of both ranges", 932, NICHI "\xE0\x40\xFC\xFC", {0, 2, 4}, 3},
    {"932: half-width katakana and bytes that lead nothing",
     932,
     "\xB1\xA0\xFD\x80",
     {0, 1, 2, 3},
     4},
    {"932: a lead byte at the end counts alone", 932, "a\x83", {0, 1}, 2},
    {"936: GBK",
     936,
     "\xD6\xD0\xCE\xC4"
     "a\x81\x40",
     {0, 2, 4, 5},
     4},
    {"949: Unified Hangul",
     949,
     "\xC7\xD1"
     "b\xFE\xFE",
     {0, 2, 3},
     3},
    {"950: Big5, second byte a \"\\\"",
     950,
     "\xA5\x5C\xB3\x5C"
     "c",
     {0, 2, 4},
     3},
    {"1252: every byte a character", 1252, "\x83\x41\xFC", {0, 1, 2}, 3},
    {"UTF-8: one to four bytes",
     kUtf8CodePage,
     "a\xC3\xBC\xE6\x97\xA5\xF0\x9F\x98\x80",
     {0, 1, 3, 6},
     5},
    {"UTF-8: Shift JIS bytes are bytes", kUtf8CodePage, KATAKANA_A HYO, {0, 1, 2, 3}, 4},
};

TEST(NarrowText, CharactersBeginWhereTheCodePageSays) {
  for (const auto& c : kTexts) {
    SCOPED_TRACE(c.what);
    const std::size_t length = c.text.size();
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < length;
         at += CharacterLength(c.text.data() + at, length - at, c.code_page)) {
      starts.push_back(at);
    }
    EXPECT_EQ(c.starts, starts);
    // From every byte, back to the start of its character and on to the next one.
    for (std::size_t at = 0; at <= length; ++at) {
      std::size_t start = length, next = length;
      for (std::size_t s : c.starts) {
        if (s <= at) start = s;
        if (s >= at && next == length) next = s;
      }
      if (at == length) start = length;
      EXPECT_EQ(start, CharacterStart(c.text.data(), length, at, c.code_page)) << "byte " << at;
      EXPECT_EQ(next, NextCharacterStart(c.text.data(), length, at, c.code_page)) << "byte " << at;
    }
  }
}

TEST(NarrowText, PathLimitCountsOneUnitForEachCharacterOfItsCodePage) {
  for (const auto& c : kTexts) {
    EXPECT_EQ(c.units, Utf16Length(c.text.data(), c.text.size(), c.code_page)) << c.what;
  }
  // A path of 136 kanji in folders of 40 is 154 units (290 bytes) in 932, far under the limit.
  std::string path = "Z:\\tmp\\932";
  for (int folder = 0; folder < 4; ++folder) {
    path += "\\";
    for (int i = 0; i < (folder < 3 ? 40 : 16); ++i) path += NICHI;
  }
  path += ".txt";
  EXPECT_EQ(290u, path.size());
  EXPECT_EQ(154u, Utf16Length(path.data(), path.size(), 932));
}

#ifdef _WIN32
// Lead bytes as Windows' tables have them, for every code page that can be the ANSI one of a
// Japanese, Chinese or Korean system, and two that have none.
TEST(NarrowTextWin, LeadBytesAreWindowsOwn) {
  for (unsigned code_page : {932u, 936u, 949u, 950u, 1252u, 1251u}) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      const char pair[2] = {static_cast<char>(byte), 'A'};
      const bool lead = IsDBCSLeadByteEx(code_page, static_cast<BYTE>(byte)) != 0;
      EXPECT_EQ(lead ? 2u : 1u, CharacterLength(pair, 2, code_page))
          << "code page " << code_page << ", byte " << std::hex << byte;
    }
  }
}

// Texts that Windows writes in each code page, counted as Windows reads them back.
TEST(NarrowTextWin, PathLimitCountsAsWindowsConverts) {
  const struct {
    unsigned code_page;
    const wchar_t* text;
  } cases[] = {
      {932, L"Z:\\\x30BD\x30D5\x30C8\\\x8868\x65E5\x672C\\\x30A2\xFF71.txt"},
      {936, L"C:\\\x4E2D\x6587\\\x6587\x4EF6 a.txt"},
      {949, L"C:\\\xD55C\xAD6D\xC5B4\\\xD30C\xC77C.txt"},
      {950, L"C:\\\x7E41\x9AD4\x4E2D\x6587\\\x8A31\x529F\x80FD.txt"},
      {kUtf8CodePage, L"C:\\\x65E5\x00FC\\\xD83D\xDE00.txt"},
  };
  for (const auto& c : cases) {
    char narrow[256];
    const int bytes =
        WideCharToMultiByte(c.code_page, 0, c.text, -1, narrow, sizeof narrow, nullptr, nullptr);
    ASSERT_GT(bytes, 1) << "code page " << c.code_page;
    const int units = MultiByteToWideChar(c.code_page, 0, narrow, bytes - 1, nullptr, 0);
    EXPECT_EQ(static_cast<std::size_t>(units),
              Utf16Length(narrow, static_cast<std::size_t>(bytes - 1), c.code_page))
        << "code page " << c.code_page;
  }
}
#endif

}  // namespace
