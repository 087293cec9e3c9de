// hashfile's entry point and its lines on POSIX: the arguments and the output are bytes.
#include <unistd.h>

#include "filedigest/hashfile.h"
#include "filedigest/write_line_posix.h"

bool WriteOutputLine(const char* text) { return WriteLine(STDOUT_FILENO, text); }

bool WriteErrorLine(const char* text) { return WriteLine(STDERR_FILENO, text); }

int main(int argc, char** argv) {
  if (argc < 2) return HashfileUsage();
  HashfileRun run;
  for (int i = 1; i < argc; ++i) run.Hash(argv[i]);
  return run.Finish();
}
