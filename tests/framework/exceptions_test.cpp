#include "framework/exceptions.h"

#include <gtest/gtest.h>

namespace {

CException* Catch(void (*raise)()) {
  try {
    raise();
  } catch (CException* e) {
    return e;
  }
  return nullptr;
}

TEST(CMemoryException, TextIsLoadedIntoItsOwnBufferAndCut) {
  CException* e = Catch([] { AfxThrowMemoryException(); });
  ASSERT_NE(nullptr, e);
  char text[128];
  ASSERT_TRUE(e->GetErrorMessage(text, sizeof text));
  EXPECT_STREQ("Out of memory.", text);
  char small[4];
  ASSERT_TRUE(e->GetErrorMessage(small, sizeof small));
  EXPECT_STREQ("Out", small);
  EXPECT_EQ(e, Catch([] { AfxThrowMemoryException(); }));
  e->Delete();
}

TEST(CNotSupportedException, IsRaisedOnTheHeapWithItsText) {
  CException* a = Catch([] { AfxThrowNotSupportedException(); });
  CException* b = Catch([] { AfxThrowNotSupportedException(); });
  ASSERT_NE(nullptr, a);
  EXPECT_NE(a, b);
  char text[128];
  ASSERT_TRUE(a->GetErrorMessage(text, sizeof text));
  EXPECT_STREQ("An unsupported operation was attempted.", text);
  a->Delete();  // frees it (the sanitizer build reports a leak otherwise)
  b->Delete();
}

}  // namespace
