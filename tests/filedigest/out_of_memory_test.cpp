// Memory running out while an error is made: the framework's errors are objects on the heap, and
// a failed allocation for one is the one CMemoryException, never std::bad_alloc, which no
// report knows. Memory cannot run out on demand on either platform: a replaced operator new
// (tests/support/failing_new.cpp, linked into this program only) fails instead.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

#include "filedigest/file_digest.h"
#include "framework/text/exceptions.h"
#include "tests/support/failing_new.h"
#include "tests/support/scratch.h"

namespace {

struct Raiser {
  const char* what;
  std::function<void()> raise;
};

// What `raise` raised: the error's text, and whether it was the memory error.
struct Raised {
  bool memory_error = false;
  bool bad_alloc = false;
  std::string text;
};

Raised Catch(const std::function<void()>& raise) {
  Raised raised;
  try {
    raise();
  } catch (CException* e) {
    raised.memory_error = dynamic_cast<CMemoryException*>(e) != nullptr;
    char text[512];
    if (e->GetErrorMessage(text, sizeof text)) raised.text = text;
    e->Delete();
  } catch (const std::bad_alloc&) {
    raised.bad_alloc = true;
  }
  return raised;
}

TEST(OutOfMemory, SeamTheSwitchMakesEveryNewOnThisThreadFail) {
  // Checked after the scope: the test framework's own reports allocate.
  const int before = support::FailedNews();
  bool raised = false;
  int* nothrow_memory = nullptr;
  {
    support::ScopedFailingNew no_memory;
    // The operators themselves: a new-expression whose result goes unused may be left out.
    try {
      ::operator delete(::operator new(sizeof(int)));
    } catch (const std::bad_alloc&) {
      raised = true;
    }
    nothrow_memory = static_cast<int*>(::operator new(sizeof(int), std::nothrow));
  }
  EXPECT_TRUE(raised);
  EXPECT_EQ(nullptr, nothrow_memory);
  EXPECT_EQ(before + 2, support::FailedNews());
  void* memory = ::operator new(sizeof(int));  // back to normal
  EXPECT_NE(nullptr, memory);
  ::operator delete(memory);
}

TEST(OutOfMemory, SeamAnErrorWithoutMemoryForItselfIsTheOneMemoryError) {
  scratch::Folder folder;
  const std::string missing = folder.Path("missing.txt");
  const Raiser raisers[] = {
      {"a failed open", [&] { ComputeFileDigest(missing.c_str()); }},
      {"an OS error", [] { CFileException::ThrowOsError(2, "some file"); }},
      {"a file error", [] { AfxThrowFileException(FileErrorCause::AccessDenied, 5, "some file"); }},
      {"an unsupported operation", [] { AfxThrowNotSupportedException(); }},
  };
  for (const Raiser& r : raisers) {
    SCOPED_TRACE(r.what);
    // With memory: the error itself.
    Raised with_memory = Catch(r.raise);
    EXPECT_FALSE(with_memory.memory_error);
    EXPECT_NE("Out of memory.", with_memory.text);

    const int before = support::FailedNews();
    Raised without_memory;
    {
      support::ScopedFailingNew no_memory;
      without_memory = Catch(r.raise);
    }
    EXPECT_LT(before, support::FailedNews()) << "the error was made without new";
    EXPECT_FALSE(without_memory.bad_alloc) << "std::bad_alloc escaped";
    EXPECT_TRUE(without_memory.memory_error);
    EXPECT_EQ("Out of memory.", without_memory.text);
  }
}

TEST(OutOfMemory, SeamAFileThatOpensIsHashedWithoutNew) {
  scratch::Folder folder;
  const std::string path = folder.Path("abc");
  scratch::WriteBytes(path, "abc");
  CString text;
  {
    support::ScopedFailingNew no_memory;
    text = FormatDigestText(ComputeFileDigest(path.c_str()));
  }
  EXPECT_STREQ("0x900150983CD24FB0D6963F7D28E17F72", text.GetString());
}

}  // namespace
