// The framework's fixed-text exceptions: the one out-of-memory error and the heap-raised
// not-supported error, and their texts; every kind's text in a buffer just its size; Delete.
#include "framework/text/exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "tests/support/raised.h"

namespace {

using support::CatchException;

// Both raises must hand back the same object, so the pointer caught first is compared with one
// from a second throw.
TEST(CMemoryException, TextIsLoadedIntoItsOwnBufferAndCut) {
  CException* e = CatchException([] { AfxThrowMemoryException(); });
  ASSERT_NE(nullptr, e);
  char text[128];
  ASSERT_TRUE(e->GetErrorMessage(text, sizeof text));
  EXPECT_STREQ("Out of memory.", text);
  char small[4];
  // Four bytes hold three characters and the terminator, so "Out of memory." is cut to "Out"; the
  // call still returns true for a cut text.
  ASSERT_TRUE(e->GetErrorMessage(small, sizeof small));
  EXPECT_STREQ("Out", small);
  EXPECT_EQ(e, CatchException([] { AfxThrowMemoryException(); }));
  e->Delete();
}

TEST(CNotSupportedException, IsRaisedOnTheHeapWithItsText) {
  CException* a = CatchException([] { AfxThrowNotSupportedException(); });
  CException* b = CatchException([] { AfxThrowNotSupportedException(); });
  ASSERT_NE(nullptr, a);
  // Both errors are alive here, so different addresses prove separate objects; had the first been
  // deleted already, the heap could reuse its address.
  EXPECT_NE(a, b);
  char text[128];
  ASSERT_TRUE(a->GetErrorMessage(text, sizeof text));
  EXPECT_STREQ("An unsupported operation was attempted.", text);
  a->Delete();  // frees it (the sanitizer build reports a leak otherwise)
  b->Delete();
}

TEST(CException, TextInABufferOfItsLengthWritesNothingPastIt) {
  constexpr char kGuard = '\x5A';
  const struct {
    const char* what;
    std::function<void()> raise;
    std::string text;
  } cases[] = {
      {"memory", [] { AfxThrowMemoryException(); }, "Out of memory."},
      {"not supported", [] { AfxThrowNotSupportedException(); },
       "An unsupported operation was attempted."},
      {"file", [] { AfxThrowFileException(FileErrorCause::NotFound, 2, "/x/y.txt"); },
       "/x/y.txt was not found."},
  };
  for (const auto& c : cases) {
    CException* e = support::CatchException(c.raise);
    ASSERT_NE(nullptr, e) << c.what;
    // Room for the text and its terminator, then one byte short of it.
    for (std::size_t size : {c.text.size() + 1, c.text.size()}) {
      SCOPED_TRACE(testing::Message() << c.what << " in " << size << " bytes");
      char buffer[128];
      // The guard value occurs in none of the texts, so a character or terminator written at
      // buffer[size] would show.
      std::memset(buffer, kGuard, sizeof buffer);
      ASSERT_TRUE(e->GetErrorMessage(buffer, static_cast<unsigned>(size)));
      EXPECT_EQ(kGuard, buffer[size]) << "expected the byte after the buffer untouched";
      // strnlen keeps the read inside the given size: without a terminator, text is size bytes
      // long and the length check below fails.
      const std::string text(buffer, strnlen(buffer, size));
      if (size > c.text.size()) {
        EXPECT_EQ(c.text, text);
      } else {
        // Only the length is checked: at this size a file error shortens its name around "..."
        // instead of losing its last character. "Out of memory." in 14 bytes may keep 13 at most.
        EXPECT_GT(size, text.size()) << "expected a terminator inside the buffer";
      }
    }
    e->Delete();
  }
}

// Counts the destructions of its objects.
class CountedException : public CException {
 public:
  explicit CountedException(bool auto_delete) : CException(auto_delete) {}
  ~CountedException() override { ++s_destroyed; }
  static inline int s_destroyed = 0;
};

TEST(CException, DeleteFreesAHeapErrorAndLeavesAShared) {
  const struct {
    bool auto_delete;
    int destroyed;
  } cases[] = {{true, 1}, {false, 0}};
  for (const auto& c : cases) {
    // The counter is shared by all objects, so each case starts it at zero.
    CountedException::s_destroyed = 0;
    auto* error = new CountedException(c.auto_delete);
    error->Delete();
    EXPECT_EQ(c.destroyed, CountedException::s_destroyed) << "auto_delete " << c.auto_delete;
    // Delete left this object alive, so it is freed by hand, after the check because this
    // destruction counts too. With auto_delete set it would be a second free.
    if (!c.auto_delete) delete error;
  }
}

}  // namespace
