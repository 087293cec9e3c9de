// What a call raised.
#include "tests/support/raised.h"

#include <gtest/gtest.h>

namespace support {

CException* CatchException(const std::function<void()>& call) {
  try {
    call();
  } catch (CException* e) {
    // Ownership passes to the caller. Exceptions that are not CException pointers pass through
    // uncaught.
    return e;
  }
  return nullptr;
}

RaisedFileError CatchFileError(const std::function<void()>& call) {
  RaisedFileError raised;
  CException* e = CatchException(call);
  if (e == nullptr) return raised;
  auto* file_error = dynamic_cast<CFileException*>(e);
  if (file_error == nullptr) {
    // The test is marked failed, but the result still goes back with `raised` false.
    ADD_FAILURE() << "not a file error";
  } else {
    raised.raised = true;
    raised.cause = file_error->m_cause;
    raised.os_error = file_error->m_lOsError;
    raised.name = file_error->m_strFileName.GetString();
    char text[512];
    EXPECT_TRUE(file_error->GetErrorMessage(text, sizeof text));
    raised.text = text;
  }
  // Both branches arrive here, and file_error points to the same object, so every field must be
  // copied before this.
  e->Delete();
  return raised;
}

}  // namespace support
