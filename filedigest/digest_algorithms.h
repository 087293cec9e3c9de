// Every digest algorithm that HashDrop and hashfile know: the one table of them. A row is an
// algorithm's shown name, the spellings that pages and tools write for it, its digest's length,
// its engine, and its names in coreutils' sum files. Adding an algorithm is a row and its engine.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "digest/digest_engine.h"

struct DigestAlgorithm {
  const char* name;          // as a box shows it: "SHA-256", "BLAKE2b" (see ShownAlgorithmName)
  std::size_t bytes;         // its digest's usual length ("BLAKE2b": 64)
  std::size_t fewest_bytes;  // the shortest length it can be made with (BLAKE2b: 1), else bytes
  // Makes its engine for a digest of `bytes` (fewest_bytes..bytes); null for an algorithm that
  // HashDrop only names (GOST, SM3, ...).
  std::unique_ptr<DigestEngine> (*make)(std::size_t bytes);
  // The words that name it, lowercase, as pages and tools write them ("sha256", "sha-256",
  // "sha2-256", "sha256sum", "sha256sums", ...).
  std::vector<std::string_view> spellings;
  const char* cksum_name;  // its name for `cksum -a` ("sha256", "blake2b"), or null
  const char* program;     // the coreutils program that writes and checks its lists, or null
  const char* tag;         // its word in --tag lines ("SHA256", "BLAKE2b"), or null
};

// The table, MD5 first.
const std::vector<DigestAlgorithm>& DigestAlgorithms();

// The row of MD5, the field's algorithm.
const DigestAlgorithm& Md5Algorithm();

// The row whose cksum name is `name` ("sha256"), or null.
const DigestAlgorithm* FindCksumAlgorithm(std::string_view name);

// Whether the algorithm's engine can make a digest of `bytes`.
bool HasLength(const DigestAlgorithm& algorithm, std::size_t bytes);

// Its name for a digest of `bytes`: the row's name, or for an algorithm of many lengths the name
// with the length in bits ("BLAKE2b-256"; "BLAKE2b-512" for BLAKE2b's usual length too).
std::string ShownAlgorithmName(const DigestAlgorithm& algorithm, std::size_t bytes);

// A running digest by `algorithm` of `bytes` (HasLength). Raises CNotSupportedException when
// HashDrop does not compute the algorithm or the platform fails it, CMemoryException when memory
// runs out.
std::unique_ptr<DigestEngine> MakeDigestEngine(const DigestAlgorithm& algorithm, std::size_t bytes);
