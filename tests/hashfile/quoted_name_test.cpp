// QuotedName against the quoting that md5sum 9.1 gives the same names in its messages.
#include "hashfile/quoted_name.h"

#include <gtest/gtest.h>

#include <string>

#ifndef _WIN32
#include <locale.h>
#include <wctype.h>

#include <cstdint>
#endif

namespace {

TEST(QuotedName, AsMd5sumQuotesThem) {
  const struct {
    const char* name;
    const char* quoted;
  } cases[] = {
      {"list.md5", "list.md5"},
      {"a%+,-./@]_{}~#b", "a%+,-./@]_{}~#b"},
      {"a\xC3\xA9"
       "b",
       "a\xC3\xA9"
       "b"},
      {"", "''"},
      {"a b", "'a b'"},
      {"standard input", "'standard input'"},
      {"a:b", "'a:b'"},
      {"a=b", "'a=b'"},
      {"a\\b", "'a\\b'"},
      {"a\"b", "'a\"b'"},
      {"#a", "'#a'"},
      {"~a", "'~a'"},
      {"it's", "\"it's\""},
      {"a'b c", "\"a'b c\""},
      {"#it's", "\"#it's\""},
      {"it's~", "'it'\\''s~'"},
      {"it's$x", "'it'\\''s$x'"},
      {"it's{", "'it'\\''s{'"},
      {"a\tb", "'a'$'\\t''b'"},
      {"x\\y\nz\rw", "'x\\y'$'\\n''z'$'\\r''w'"},
      {"a\x7f"
       "b",
       "'a'$'\\177''b'"},
      {"a\xFF"
       "b",
       "'a'$'\\377''b'"},
      // A brace alone; runs of bytes that do not print in one $'...'; U+2028, U+2029 and an
      // unassigned code point (U+0378) do not print, U+00A0 and U+200B do.
      {"{", "'{'"},
      {"}", "'}'"},
      {"{}", "{}"},
      {"\t", "''$'\\t'"},
      {"a\t\tb", "'a'$'\\t\\t''b'"},
      {"\xE2\x80\xA8", "''$'\\342\\200\\250'"},
      {"\xE2\x80\xA9", "''$'\\342\\200\\251'"},
      {"\xCD\xB8", "''$'\\315\\270'"},
      {"\xC2\xA0", "\xC2\xA0"},
      {"\xE2\x80\x8B", "\xE2\x80\x8B"},
      // A name with a "'" that ends in a byte that does not print: md5sum starts its second
      // writing in the state the first ended in.
      {"\x7f'\xE2\x80\xA9", "'\\177'\\'''$'\\342\\200\\251'"},
      {"a b'\x01", "'''a b'\\'''$'\\001'"},
      {"'a\x01", "''\\''a'$'\\001'"},
      {"\x01'", "''$'\\001'\\'''"},
  };
  for (const auto& c : cases) EXPECT_EQ(std::string(c.quoted), QuotedName(c.name).GetString());
}

#ifndef _WIN32
// The table of printable characters is glibc's own, code point by code point.
TEST(QuotedName, PrintableAsGlibcUnderCUtf8) {
  const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  ASSERT_NE(utf8, nullptr);
  int differences = 0;
  for (std::uint32_t code = 0; code <= 0x10FFFF; ++code) {
    const bool glibc = iswprint_l(static_cast<wint_t>(code), utf8) != 0;
    if (glibc != IsPrintableCodePoint(code) && ++differences <= 5) {
      ADD_FAILURE() << "U+" << std::hex << code << ": glibc says " << glibc;
    }
  }
  freelocale(utf8);
  EXPECT_EQ(0, differences) << "run hashfile/printable_ranges.py";
}
#endif

}  // namespace
