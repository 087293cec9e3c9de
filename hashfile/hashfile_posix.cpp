// hashfile's entry point and its lines on POSIX: the arguments and the output are bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "hashfile/hashfile.h"
#include "hashfile/write_line_posix.h"

namespace {

// Standard output's lines, gathered and written a buffer at a time as the C library does for
// md5sum: to a terminal each line at once, to a file or a pipe a block of its size (a list of
// small files would otherwise cost a system call a line).
char g_output[64 * 1024];
std::size_t g_outputLength = 0;
std::size_t g_outputBlock = 0;  // bytes gathered before a write; 0 until standard output is seen

std::size_t OutputBlock() {
  if (g_outputBlock == 0) {
    struct stat status;
    if (::isatty(STDOUT_FILENO)) {
      g_outputBlock = 1;
    } else if (::fstat(STDOUT_FILENO, &status) == 0 && status.st_blksize > 0) {
      g_outputBlock = std::min(static_cast<std::size_t>(status.st_blksize), sizeof g_output);
    } else {
      g_outputBlock = 8192;
    }
  }
  return g_outputBlock;
}
int g_outputError = 0;  // the errno of a write of the buffer that failed, until it is told

// Writes the gathered lines and empties the buffer; a failure is kept to be told.
void WriteOutputBuffer() {
  iovec whole = {g_output, g_outputLength};
  g_outputLength = 0;
  if (whole.iov_len != 0 && !WriteParts(STDOUT_FILENO, &whole, 1) && g_outputError == 0) {
    g_outputError = errno;
  }
}

}  // namespace

bool FlushOutputLines() {
  WriteOutputBuffer();
  if (g_outputError == 0) return true;
  errno = g_outputError;
  g_outputError = 0;
  return false;
}

bool WriteOutputLine(const char* text) {
  const std::size_t length = std::strlen(text);
  const std::size_t block = OutputBlock();
  if (g_outputLength + length + 1 > block && !FlushOutputLines()) return false;
  if (length + 1 > block) return WriteLine(STDOUT_FILENO, text);
  std::memcpy(g_output + g_outputLength, text, length);
  g_output[g_outputLength + length] = '\n';
  g_outputLength += length + 1;
  if (g_outputLength == block) return FlushOutputLines();
  return true;
}

bool WriteErrorLine(const char* text) {
  // The output before it goes first, as the two come on one terminal or in one file. A failure
  // there is told by the next output line or flush.
  WriteOutputBuffer();
  return WriteLine(STDERR_FILENO, text);
}

int main(int argc, char** argv) {
  return RunHashfile(
      argc, argv,
      [](HashfileRun* run, int index, void* context) {
        run->Hash(static_cast<char**>(context)[index]);
      },
      argv);
}
