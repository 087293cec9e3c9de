// Open descriptors, counted in /proc/self/fd.
#include <dirent.h>

#include "tests/support/descriptors.h"

namespace support {

int OpenDescriptors() {
  // The listing's own descriptor is open while it is read: it counts the same every time.
  int count = 0;
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) return -1;
  while (const dirent* entry = readdir(fds)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(fds);
  return count;
}

}  // namespace support
