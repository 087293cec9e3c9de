// hashfile PATH...: the file digest from the command line, for scripts and benchmarks.
// Prints each file's digest text on standard output, or the text the dialog's error box would
// show on standard error, and goes on with the next path. Exit status: 0 when every path was
// hashed and every digest written, 1 otherwise, 2 for no path at all.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "filedigest/file_digest.h"
#include "framework/exceptions.h"
#include "framework/load_string.h"
#include "framework/text_ids.h"

namespace {

// The message box's text: the error's own, or the fallback for an error without one.
void ReportError(CException* error) {
  char text[512];
  if (!error->GetErrorMessage(text, sizeof text)) {
    LoadFrameworkString(IDS_INTERNAL_ERROR, text, sizeof text);
  }
  std::fprintf(stderr, "%s\n", text);
  error->Delete();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: hashfile PATH...\n");
    return 2;
  }
  int status = 0;
  int write_error = 0;  // the first failed write's errno
  for (int i = 1; i < argc; ++i) {
    try {
      CString text = FormatDigestText(ComputeFileDigest(argv[i]));
      if (std::printf("%s\n", text.GetString()) < 0 && write_error == 0) write_error = errno;
    } catch (CException* error) {
      ReportError(error);
      status = 1;
    }
  }
  // A digest lost on the way out (a full device, a closed descriptor) is a failure too: the
  // buffered output is only known to be written once it is flushed and closed.
  if (std::fflush(stdout) != 0 && write_error == 0) write_error = errno;
  if (std::fclose(stdout) != 0 && write_error == 0) write_error = errno;
  if (write_error != 0) {
    std::fprintf(stderr, "hashfile: the digests could not be written: %s\n",
                 std::strerror(write_error));
    status = 1;
  }
  return status;
}
