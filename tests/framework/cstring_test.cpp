// CString: construction, assignment from itself and its own parts, growth, formatting, the
// direct buffer, and memory running out through the allocator seam.
#include "framework/text/cstring.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "framework/text/exceptions.h"
#include "framework/text/text_ids.h"
#include "tests/support/raised.h"
#include "tests/support/seams.h"

namespace {

TEST(CString, ConstructionAndAssignment) {
  CString empty;
  EXPECT_STREQ("", empty.GetString());
  EXPECT_TRUE(empty.IsEmpty());
  CString from_null(static_cast<const char*>(nullptr));
  EXPECT_STREQ("", from_null.GetString());

  CString a("hello");
  CString b(a);
  CString c(std::move(b));
  EXPECT_STREQ("hello", c.GetString());
  EXPECT_EQ(5, c.GetLength());
  c = "a longer text than before, so the buffer must grow";
  EXPECT_STREQ("a longer text than before, so the buffer must grow", c.GetString());
  c = a;
  EXPECT_TRUE(c == a);
  EXPECT_TRUE(c == "hello");
  EXPECT_FALSE(c == "hell");
  CString& same = c;
  c = same;  // self-assignment keeps the text
  EXPECT_STREQ("hello", c.GetString());
  c = c.GetString() + 1;  // a suffix of itself
  EXPECT_STREQ("ello", c.GetString());
  c.Empty();
  EXPECT_TRUE(c.IsEmpty());
  EXPECT_STREQ("", c.GetString());
}

TEST(CString, APrefixIsNeverEqual) {
  const struct {
    const char* a;
    const char* b;
  } pairs[] = {{"hell", "hello"}, {"hello", "hell"}, {"", "h"}, {"h", ""}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(testing::Message() << "\"" << p.a << "\" and \"" << p.b << "\"");
    EXPECT_FALSE(CString(p.a) == CString(p.b));
    EXPECT_FALSE(CString(p.a) == p.b);
  }
}

TEST(CString, LoadTextOfAMissingIdKeepsTheText) {
  CString s("kept");
  EXPECT_FALSE(s.LoadText(1));  // no framework text has id 1
  EXPECT_STREQ("kept", s.GetString());
  EXPECT_TRUE(s.LoadText(IDS_OUT_OF_MEMORY));
  EXPECT_STREQ("Out of memory.", s.GetString());
}

TEST(CString, AppendGrowsAndKeepsContent) {
  CString s;
  std::string want;
  for (int i = 0; i < 300; ++i) {
    s += static_cast<char>('a' + i % 26);
    want += static_cast<char>('a' + i % 26);
  }
  s += "xyz";
  want += "xyz";
  s += CString("!");
  want += "!";
  EXPECT_EQ(want, s.GetString());
  EXPECT_EQ(static_cast<int>(want.size()), s.GetLength());
  s += s;  // appending itself doubles it
  EXPECT_EQ(want + want, s.GetString());
  CString t("abcdefghijklmno");  // exactly fills the first buffer
  t += t.GetString() + 10;       // a part of itself while the buffer must grow
  EXPECT_STREQ("abcdefghijklmnoklmno", t.GetString());
}

TEST(CString, FormatAndAppendFormat) {
  CString s;
  s.Format("%02X", 0x0A);
  EXPECT_STREQ("0A", s.GetString());
  s.AppendFormat("%02X%02X", 0xFFu, 0u);
  EXPECT_STREQ("0AFF00", s.GetString());
  s.Format("%s-%d", "long text that does not fit a small first guess at all, really", 42);
  EXPECT_STREQ("long text that does not fit a small first guess at all, really-42", s.GetString());
  s.Format("[%s]", s.GetString());  // an argument pointing into the string itself
  EXPECT_STREQ("[long text that does not fit a small first guess at all, really-42]",
               s.GetString());
  s.Format("%s", "");
  EXPECT_TRUE(s.IsEmpty());
}

TEST(CString, GetBufferAndReleaseBuffer) {
  CString s("ab");
  char* p = s.GetBuffer(10);
  std::strcpy(p, "0123456789");
  s.ReleaseBuffer();
  EXPECT_STREQ("0123456789", s.GetString());
  s.GetBuffer(0);
  s.ReleaseBuffer(4);
  EXPECT_STREQ("0123", s.GetString());
  EXPECT_EQ(4, s.GetLength());
}

// The allocator seam: fresh memory full of bytes that are no terminator, as the heap may give it.
void* FillingAllocate(std::size_t size) {
  void* memory = std::malloc(size);
  if (memory != nullptr) std::memset(memory, 'X', size);
  return memory;
}

TEST(CString, SeamGrowingKeepsTheTextAndItsTerminator) {
  support::ScopedCStringAllocator filling(FillingAllocate);
  const struct {
    const char* what;
    std::function<void(CString&)> grow;
    const char* text;
  } cases[] = {
      {"empty, room asked for", [](CString& s) { s.GetBuffer(40); }, ""},
      {"text, room asked for",
       [](CString& s) {
         s = "ab";
         s.GetBuffer(40);
       },
       "ab"},
      {"text, twice as much room",
       [](CString& s) {
         s = "abc";
         s.GetBuffer(20);
         s.GetBuffer(80);
       },
       "abc"},
  };
  for (const auto& c : cases) {
    CString s;
    c.grow(s);
    EXPECT_STREQ(c.text, s.GetString()) << c.what;
    s.ReleaseBuffer();  // up to the first terminator
    EXPECT_EQ(static_cast<int>(std::strlen(c.text)), s.GetLength()) << c.what;
  }
}

// The allocator seam: memory runs out on demand.
struct FailingAllocator {
  static inline int s_allow = 0;  // allocations that still succeed
  static void* Allocate(std::size_t size) { return s_allow-- > 0 ? std::malloc(size) : nullptr; }
};

TEST(CString, SeamOutOfMemoryRaisesTheOneMemoryErrorAndKeepsTheString) {
  CString kept;  // no allocation yet: an empty string needs none
  CException* first = nullptr;
  CException* second = nullptr;
  {
    FailingAllocator::s_allow = 0;
    support::ScopedCStringAllocator failing(FailingAllocator::Allocate);
    first = support::CatchException([&] { kept = "does not fit"; });
    FailingAllocator::s_allow = 1;
    second = support::CatchException([&] {
      CString s("short");  // the one allowed allocation
      kept = s;            // needs a buffer of its own, and memory is gone
    });
  }

  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first, second) << "one instance for the whole run";
  EXPECT_NE(nullptr, dynamic_cast<CMemoryException*>(first));
  EXPECT_STREQ("", kept.GetString());
  char text[128];
  ASSERT_TRUE(first->GetErrorMessage(text, sizeof text));
  EXPECT_STREQ("Out of memory.", text);
  first->Delete();  // never frees the shared instance: it is still usable
  ASSERT_TRUE(first->GetErrorMessage(text, sizeof text));
  EXPECT_STREQ("Out of memory.", text);
}

}  // namespace
