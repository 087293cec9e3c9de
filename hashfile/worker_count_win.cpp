// The processors on Windows: those of every processor group.
#include <windows.h>

#include "hashfile/worker_count.h"

unsigned ProcessorCount() {
  const DWORD count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}
