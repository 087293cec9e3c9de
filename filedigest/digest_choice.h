// The copied digests longer than MD5's: which algorithm each one is (by its length, or by the
// name on its line), and what the file's digests by those algorithms make of them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "filedigest/digest_text.h"
#include "filedigest/file_digests.h"

// A digest of `long_digests` that HashDrop can check, and the algorithm to check it with.
struct CheckedDigest {
  std::size_t index;
  PlatformAlgorithm algorithm;
};

struct DigestCheckPlan {
  std::vector<CheckedDigest> checked;  // in the text's order
  unsigned algorithms = 0;             // the set (AlgorithmBit) that `checked` needs
  // When nothing can be checked: the algorithm that the first digest's line names, of those that
  // HashDrop does not check ("SHA3-256", "BLAKE3"), else null.
  const char* unchecked_name = nullptr;
};

// The algorithm of each digest of `found.long_digests` in `text` (FindDigestsInText's text). A
// name on the digest's line (the last before it, else the first after it) decides: "SHA256:",
// "SHA-512", "sha1sum", a "SHA384SUMS" list; a name of another algorithm ("SHA3-256",
// "SHA-512/256", "BLAKE2b", "BLAKE3", "RIPEMD-160", ...) keeps the digest from being checked. A
// name whose digests have another length than this one's, or no name ("shasum" says none), leaves
// the length to decide: 40 digits SHA-1, 64 SHA-256, 96 SHA-384, 128 SHA-512. A digest of 56 is
// never checked.
DigestCheckPlan PlanDigestCheck(const char16_t* text, const DigestsInText& found);

enum class LongDigestResult {
  kMatch,        // digest `index` is the file's by its algorithm
  kDiffers,      // one digest (once or more often), digest `index`, another one
  kMatchesNone,  // `different` digests, none of them the file's
};

struct LongDigestVerdict {
  LongDigestResult result;
  std::size_t index;      // kMatch, kDiffers: the digest of `found.long_digests` to show
  std::size_t different;  // kMatchesNone: how many different digests were compared
  unsigned algorithms;    // kDiffers, kMatchesNone: the algorithms compared (AlgorithmBit)
};

// Compares the planned digests (the plan has at least one) with the file's `digests`, which hold
// every algorithm of the plan.
LongDigestVerdict CompareFileDigests(const DigestCheckPlan& plan, const DigestsInText& found,
                                     const FileDigests& digests);

// The names of the algorithms of the set, in the order SHA-1 to SHA-512, separated by "/" (read
// as "or": "SHA-1/SHA-512").
std::string DigestAlgorithmNames(unsigned algorithms);

// A digest's bytes as lowercase hexadecimal digits, as sha256sum writes them, in lines of 64
// digits (a SHA-384 or SHA-512 one on two lines), so that a box does not grow wider than a screen.
std::string DigestLines(const std::vector<unsigned char>& bytes);
