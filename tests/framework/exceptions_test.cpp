// The framework's fixed-text exceptions: the one out-of-memory error and the heap-raised
// not-supported error, and their texts.
#include "framework/exceptions.h"

#include <gtest/gtest.h>

#include "tests/support/raised.h"

namespace {

using support::CatchException;

TEST(CMemoryException, TextIsLoadedIntoItsOwnBufferAndCut) {
  CException* e = CatchException([] { AfxThrowMemoryException(); });
  ASSERT_NE(nullptr, e);
  char text[128];
  ASSERT_TRUE(e->GetErrorMessage(text, sizeof text));
  EXPECT_STREQ("Out of memory.", text);
  char small[4];
  ASSERT_TRUE(e->GetErrorMessage(small, sizeof small));
  EXPECT_STREQ("Out", small);
  EXPECT_EQ(e, CatchException([] { AfxThrowMemoryException(); }));
  e->Delete();
}

TEST(CNotSupportedException, IsRaisedOnTheHeapWithItsText) {
  CException* a = CatchException([] { AfxThrowNotSupportedException(); });
  CException* b = CatchException([] { AfxThrowNotSupportedException(); });
  ASSERT_NE(nullptr, a);
  EXPECT_NE(a, b);
  char text[128];
  ASSERT_TRUE(a->GetErrorMessage(text, sizeof text));
  EXPECT_STREQ("An unsupported operation was attempted.", text);
  a->Delete();  // frees it (the sanitizer build reports a leak otherwise)
  b->Delete();
}

}  // namespace
