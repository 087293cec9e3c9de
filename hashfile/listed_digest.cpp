// A listed file's digest in large reads, each thread with its own buffer.
#include "hashfile/listed_digest.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "framework/text/exceptions.h"
#include "hashfile/check_input.h"

namespace {

// The reads of a listed file. Over a cached 1 GiB file, 32, 64, 128 and 256 KiB reads took
// 0.21, 0.12, 0.50 and 0.55 s of system time: from 128 KiB the buffer leaves the second-level
// cache, and the kernel's copy into it and the digest's pass over it both miss (bench/README.md).
constexpr std::size_t kReadBytes = 64 * 1024;

// The engine for one file, or null with `*error` set: the table raises CExceptions, which a
// worker thread must not let out.
std::unique_ptr<DigestEngine> MakeEngine(const DigestAlgorithm& algorithm, std::size_t bytes,
                                         int* error) {
  try {
    try {
      return MakeDigestEngine(algorithm, bytes);
    } catch (const std::bad_alloc&) {
      AfxThrowMemoryException();
    }
  } catch (CException* exception) {
    *error = dynamic_cast<CMemoryException*>(exception) != nullptr ? ENOMEM : ENOSYS;
    exception->Delete();
  }
  return nullptr;
}

}  // namespace

int ListedFileDigest(const char* name, bool only_regular, const DigestAlgorithm& algorithm,
                     std::size_t bytes, SumDigest* digest, ReadGate* gate) {
  const bool standard_input = std::strcmp(name, "-") == 0;
  if (standard_input && only_regular) return kNotRegular;
  // Each thread's reads in one buffer, allocated once.
  thread_local std::unique_ptr<unsigned char[]> buffer;
  if (buffer == nullptr) {
    buffer.reset(new (std::nothrow) unsigned char[kReadBytes]);
    if (buffer == nullptr) return ENOMEM;
  }
  int error = 0;
  std::unique_ptr<DigestEngine> engine = MakeEngine(algorithm, bytes, &error);
  if (engine == nullptr) return error;
  InputFile file = StandardInput();
  if (!standard_input) {
    for (;;) {
      if (gate != nullptr) gate->BeforeOpen();
      error = OpenInput(name, only_regular, &file);
      if (error == kNotRegular || error == kNoDescriptor) return error;
      if (gate == nullptr || gate->MayRead()) break;
      if (error == 0) CloseInput(file);
    }
    if (error != 0) return error;
  }
  for (;;) {
    std::size_t count = 0;
    error = ReadInput(file, buffer.get(), kReadBytes, &count);
    if (error != 0 || count == 0) break;
    try {
      engine->Add(buffer.get(), count);
    } catch (CException* exception) {
      exception->Delete();
      error = EIO;
      break;
    }
  }
  if (!standard_input) CloseInput(file);
  if (error != 0) return error;
  try {
    engine->Finish(digest->bytes.data());
  } catch (CException* exception) {
    exception->Delete();
    return EIO;
  }
  digest->size = bytes;
  return 0;
}
