// A file read again with the platform's digests: one read loop feeding every algorithm asked for.
#include "filedigest/file_digests.h"

#include <memory>

#include "filedigest/file_digest.h"
#include "filedigest/platform_hash.h"
#include "framework/file.h"

namespace {

struct AlgorithmInfo {
  const char* name;
  std::size_t bytes;
};

constexpr AlgorithmInfo kAlgorithms[kDigestAlgorithms] = {
    {"SHA-1", 20}, {"SHA-256", 32}, {"SHA-384", 48}, {"SHA-512", 64}};

}  // namespace

const char* DigestAlgorithmName(PlatformAlgorithm algorithm) {
  return kAlgorithms[static_cast<unsigned>(algorithm)].name;
}

std::size_t DigestAlgorithmBytes(PlatformAlgorithm algorithm) {
  return kAlgorithms[static_cast<unsigned>(algorithm)].bytes;
}

FileDigests ComputeFileDigests(const char* path, unsigned algorithms, unsigned chunk_bytes) {
  CFile file;  // released on every way out, which closes the file if it is still open
  OpenFileToDigest(&file, path);  // as a drop's file
  std::unique_ptr<PlatformHash> hashes[kDigestAlgorithms];
  for (unsigned i = 0; i < kDigestAlgorithms; ++i) {
    if (algorithms & (1u << i)) hashes[i].reset(new PlatformHash(static_cast<PlatformAlgorithm>(i)));
  }
  std::unique_ptr<unsigned char[]> chunk(new unsigned char[chunk_bytes]);
  // Only a read of 0 bytes ends the file: a pipe may deliver short reads before its end.
  for (;;) {
    const unsigned count = file.Read(chunk.get(), chunk_bytes);
    if (count == 0) break;
    for (auto& hash : hashes) {
      if (hash) hash->Add(chunk.get(), count);
    }
  }
  file.Close();  // before the digests are finished: a failed close yields none

  FileDigests digests;
  for (unsigned i = 0; i < kDigestAlgorithms; ++i) {
    if (hashes[i]) digests[i] = hashes[i]->Finish();
  }
  return digests;
}
