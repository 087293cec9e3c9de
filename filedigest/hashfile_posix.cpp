// hashfile's entry point and its lines on POSIX: the arguments and the output are bytes.
#include <cstdio>

#include "filedigest/hashfile.h"

bool WriteOutputLine(const char* text) { return std::printf("%s\n", text) >= 0; }

bool WriteErrorLine(const char* text) { return std::fprintf(stderr, "%s\n", text) >= 0; }

int main(int argc, char** argv) {
  if (argc < 2) return HashfileUsage();
  HashfileRun run;
  for (int i = 1; i < argc; ++i) run.Hash(argv[i]);
  return run.Finish();
}
