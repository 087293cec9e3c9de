// A listed file's digest in large reads, each thread with its own buffer.
#include "hashfile/listed_digest.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "digest/md5.h"
#include "hashfile/check_input.h"

namespace {

// The reads of a listed file. md5sum reads 32 KiB; over a cached 1 GiB file, 32, 64, 128 and
// 256 KiB reads took 0.19, 0.16, 0.16 and 0.13 s of system time (median of five, the hashing
// about 1.55 s in each): the largest, whose buffer each thread allocates once (bench/README.md).
constexpr std::size_t kReadBytes = 256 * 1024;

}  // namespace

int ListedFileDigest(const char* name, bool only_regular, Digest* digest) {
  const bool standard_input = std::strcmp(name, "-") == 0;
  if (standard_input && only_regular) return kNotRegular;
  // Each thread's reads in one buffer, allocated once.
  thread_local std::unique_ptr<unsigned char[]> buffer;
  if (buffer == nullptr) {
    buffer.reset(new (std::nothrow) unsigned char[kReadBytes]);
    if (buffer == nullptr) return ENOMEM;
  }
  InputFile file = StandardInput();
  if (!standard_input) {
    const int error = OpenInput(name, only_regular, &file);
    if (error != 0) return error;
  }
  Md5State state;
  md5_begin(state);
  int error;
  for (;;) {
    std::size_t count = 0;
    error = ReadInput(file, buffer.get(), kReadBytes, &count);
    if (error != 0 || count == 0) break;
    md5_add(state, buffer.get(), static_cast<int32_t>(count));
  }
  if (!standard_input) CloseInput(file);
  if (error == 0) md5_end(state, digest->data());
  return error;
}
