// hashfile's entry point and its lines on POSIX: the arguments and the output are bytes.
#include <unistd.h>

#include "hashfile/hashfile.h"
#include "hashfile/run_output.h"
#include "hashfile/write_line_posix.h"

// Each line is written at once, whatever standard output is: md5sum 9.1 flushes its output after
// every line too (one write a line, to a file or a pipe as to a terminal), so that a result
// shows as soon as it is known and before the next file, which may be a slow one, is read.
bool FlushOutputLines() { return true; }

bool WriteOutputLine(LineParts parts, char end) {
  return WriteLine(STDOUT_FILENO, parts.begin(), parts.size(), end);
}

bool WriteErrorLine(LineParts parts) {
  return WriteLine(STDERR_FILENO, parts.begin(), parts.size(), '\n');
}

int main(int argc, char** argv) {
  return RunHashfile(
      argc, argv,
      [](HashfileRun* run, int index, void* context) {
        HashForField(run, static_cast<char**>(context)[index]);
      },
      argv);
}
