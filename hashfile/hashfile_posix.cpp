// hashfile's entry point and its lines on POSIX: the arguments and the output are bytes.
#include <sys/uio.h>
#include <unistd.h>

#include <cassert>
#include <cstring>

#include "hashfile/hashfile.h"
#include "hashfile/run_output.h"
#include "hashfile/write_line_posix.h"

namespace {

// The lines held for one write. A write a line, as md5sum writes them, took a third of the
// reading thread's time over 10,000 small files on 15 workers.
constexpr std::size_t kHeldBytes = 64 * 1024;
char g_held[kHeldBytes];
std::size_t g_heldLength = 0;

}  // namespace

bool FlushOutputLines() {
  if (g_heldLength == 0) return true;
  iovec part{g_held, g_heldLength};
  g_heldLength = 0;
  return WriteParts(STDOUT_FILENO, &part, 1);
}

bool WriteOutputLine(LineParts parts, char end) {
  assert(parts.size() <= kMostLineTexts);  // as WriteLine takes them
  std::size_t lengths[kMostLineTexts];
  std::size_t length = 1;
  std::size_t count = 0;
  for (const char* part : parts) length += lengths[count++] = std::strlen(part);
  if (length > kHeldBytes - g_heldLength) {
    const bool flushed = FlushOutputLines();
    // A line longer than the buffer goes out where it lies, never copied.
    if (length > kHeldBytes) {
      return WriteLine(STDOUT_FILENO, parts.begin(), parts.size(), end) && flushed;
    }
    if (!flushed) return false;
  }
  count = 0;
  for (const char* part : parts) {
    std::memcpy(g_held + g_heldLength, part, lengths[count]);
    g_heldLength += lengths[count++];
  }
  g_held[g_heldLength++] = end;
  return true;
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
