// The framework's two test seams used for one scope: a guard installs a replacement and puts
// back whatever was installed before when it goes. Both seams take null for the default (for
// the OS calls, member by member), so {MyRead, nullptr} replaces the read alone.
#pragma once

#include "framework/files/file.h"
#include "framework/text/cstring.h"

namespace support {

template <typename Seam, Seam (*Install)(Seam)>
class ScopedSeam {
 public:
  explicit ScopedSeam(Seam replacement) : m_previous(Install(replacement)) {}
  ~ScopedSeam() { Install(m_previous); }
  ScopedSeam(const ScopedSeam&) = delete;
  ScopedSeam& operator=(const ScopedSeam&) = delete;

  // What was installed before: a replacement that only observes passes its calls on to it.
  const Seam& Previous() const { return m_previous; }

 private:
  Seam m_previous;
};

using ScopedCStringAllocator = ScopedSeam<CStringAllocator, SetCStringAllocator>;
using ScopedFileOsCalls = ScopedSeam<CFileOsCalls, SetCFileOsCalls>;

}  // namespace support
