// What a call raised, for tests of failures: the framework raises CException pointers, which
// the catcher must delete.
#pragma once

#include <functional>
#include <string>

#include "framework/text/exceptions.h"

namespace support {

// Runs `call` and returns the CException it raised (the caller calls Delete), or null when it
// returned normally.
CException* CatchException(const std::function<void()>& call);

// A raised file error, copied out before the exception is deleted.
struct RaisedFileError {
  bool raised = false;  // a CFileException left the call
  FileErrorCause cause = FileErrorCause::None;
  long os_error = 0;
  std::string name;
  std::string text;  // the report's text (GetErrorMessage)
};

// Runs `call` and copies out the CFileException it raised, if any (`raised` false when it
// returned normally); any other exception is a test failure.
RaisedFileError CatchFileError(const std::function<void()>& call);

}  // namespace support
