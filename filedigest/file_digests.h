// The digests of a file by the algorithms that download pages publish beside MD5, read again on
// request to check a copied digest.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

enum class PlatformAlgorithm { kSha1, kSha256, kSha384, kSha512 };
constexpr std::size_t kDigestAlgorithms = 4;

// Its name as pages write it ("SHA-256"), and the bytes of its digest.
const char* DigestAlgorithmName(PlatformAlgorithm algorithm);
std::size_t DigestAlgorithmBytes(PlatformAlgorithm algorithm);

// The bit of `algorithm` in a set of algorithms.
constexpr unsigned AlgorithmBit(PlatformAlgorithm algorithm) {
  return 1u << static_cast<unsigned>(algorithm);
}

// A digest per algorithm, indexed by PlatformAlgorithm; empty for an algorithm not asked for.
using FileDigests = std::array<std::vector<unsigned char>, kDigestAlgorithms>;

// The size of each read: large enough that the OS's cost per read vanishes beside the hashing
// (bench/file_digests_bench.cpp measures it), small enough to stay in the processor's cache.
constexpr unsigned kFileDigestsChunk = 128 * 1024;

// Reads the file at `path` once, from its first byte to its end, in reads of `chunk` bytes (the
// benchmark measures others), and returns its digest by each algorithm of the set `algorithms`
// (AlgorithmBit). Opens and reads as ComputeFileDigest does and
// raises the same CFileException (with the full path) when the file cannot be opened, read or
// closed; never returns a partial digest. Raises CNotSupportedException when the platform does
// not provide an algorithm, CMemoryException when memory runs out.
FileDigests ComputeFileDigests(const char* path, unsigned algorithms,
                               unsigned chunk = kFileDigestsChunk);
