// A digest as a sum file holds it: up to the longest digest that a sum line can carry, and the
// algorithm (a row of the table, and the digest's length) that a run writes or checks.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include "filedigest/digest_algorithms.h"

// The longest digest that hashfile writes or checks (BLAKE2b's and SHA-512's 64 bytes); a row
// of the table with a longer one is not offered to -a.
constexpr std::size_t kLongestSumDigest = 64;

struct SumDigest {
  std::array<unsigned char, kLongestSumDigest> bytes{};
  std::size_t size = 0;  // the bytes in use

  friend bool operator==(const SumDigest& a, const SumDigest& b) {
    return a.size == b.size &&
           std::equal(a.bytes.begin(), a.bytes.begin() + a.size, b.bytes.begin());
  }
  friend bool operator!=(const SumDigest& a, const SumDigest& b) { return !(a == b); }
};

// The algorithm of a run: its row and the length of its digests (the row's usual length, or
// b2sum's -l).
struct SumAlgorithm {
  const DigestAlgorithm* row;
  std::size_t bytes;
};

// The algorithm of a run without -a: MD5, the field's.
inline SumAlgorithm Md5Sums() { return {&Md5Algorithm(), Md5Algorithm().bytes}; }

// Whether a row has more lengths than one (BLAKE2b): its lines carry their length, and -l sets
// the length written.
inline bool HasManyLengths(const DigestAlgorithm& row) { return row.fewest_bytes != row.bytes; }
