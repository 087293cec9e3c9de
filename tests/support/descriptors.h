// The process's open file descriptors (POSIX), for tests that a file is let go.
#pragma once

namespace support {

// The number of file descriptors this process has open now.
int OpenDescriptors();

}  // namespace support
