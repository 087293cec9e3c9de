// QuotedName against the quoting that md5sum 9.1 gives the same names in its messages.
#include "hashfile/quoted_name.h"

#include <gtest/gtest.h>

#include <string>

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
  };
  for (const auto& c : cases) EXPECT_EQ(std::string(c.quoted), QuotedName(c.name).GetString());
}

}  // namespace
