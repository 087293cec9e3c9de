// The algorithm of a copied digest, from the name on its line or its length, and the verdict.
#include "filedigest/digest_choice.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

bool IsLetterOrDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; }

enum class NameKind {
  kChecked,    // an algorithm that HashDrop checks: `algorithm`
  kUnchecked,  // an algorithm that it does not: `shown`
  kOther,      // MD5's names, which never name a longer digest
};

struct AlgorithmName {
  const char* written;  // lowercase, as pages and tools write it; "sum" and "sums" may follow
  NameKind kind;
  PlatformAlgorithm algorithm;
  const char* shown;
};

constexpr PlatformAlgorithm kNone = PlatformAlgorithm::kSha1;  // unused for the other kinds

// The names that a line may give its digest. At a word's start the longest that matches wins:
// "sha-512/256" over "sha-512", "sha384" over "sha3".
constexpr AlgorithmName kNames[] = {
    {"sha1", NameKind::kChecked, PlatformAlgorithm::kSha1, "SHA-1"},
    {"sha-1", NameKind::kChecked, PlatformAlgorithm::kSha1, "SHA-1"},
    {"sha_1", NameKind::kChecked, PlatformAlgorithm::kSha1, "SHA-1"},
    {"sha256", NameKind::kChecked, PlatformAlgorithm::kSha256, "SHA-256"},
    {"sha-256", NameKind::kChecked, PlatformAlgorithm::kSha256, "SHA-256"},
    {"sha_256", NameKind::kChecked, PlatformAlgorithm::kSha256, "SHA-256"},
    {"sha2-256", NameKind::kChecked, PlatformAlgorithm::kSha256, "SHA-256"},
    {"sha384", NameKind::kChecked, PlatformAlgorithm::kSha384, "SHA-384"},
    {"sha-384", NameKind::kChecked, PlatformAlgorithm::kSha384, "SHA-384"},
    {"sha_384", NameKind::kChecked, PlatformAlgorithm::kSha384, "SHA-384"},
    {"sha2-384", NameKind::kChecked, PlatformAlgorithm::kSha384, "SHA-384"},
    {"sha512", NameKind::kChecked, PlatformAlgorithm::kSha512, "SHA-512"},
    {"sha-512", NameKind::kChecked, PlatformAlgorithm::kSha512, "SHA-512"},
    {"sha_512", NameKind::kChecked, PlatformAlgorithm::kSha512, "SHA-512"},
    {"sha2-512", NameKind::kChecked, PlatformAlgorithm::kSha512, "SHA-512"},
    {"md5", NameKind::kOther, kNone, "MD5"},
    {"sha3", NameKind::kUnchecked, kNone, "SHA-3"},
    {"sha3-224", NameKind::kUnchecked, kNone, "SHA3-224"},
    {"sha3-256", NameKind::kUnchecked, kNone, "SHA3-256"},
    {"sha3-384", NameKind::kUnchecked, kNone, "SHA3-384"},
    {"sha3-512", NameKind::kUnchecked, kNone, "SHA3-512"},
    {"sha3_224", NameKind::kUnchecked, kNone, "SHA3-224"},
    {"sha3_256", NameKind::kUnchecked, kNone, "SHA3-256"},
    {"sha3_384", NameKind::kUnchecked, kNone, "SHA3-384"},
    {"sha3_512", NameKind::kUnchecked, kNone, "SHA3-512"},
    {"sha224", NameKind::kUnchecked, kNone, "SHA-224"},
    {"sha-224", NameKind::kUnchecked, kNone, "SHA-224"},
    {"sha-512/224", NameKind::kUnchecked, kNone, "SHA-512/224"},
    {"sha512/224", NameKind::kUnchecked, kNone, "SHA-512/224"},
    {"sha512_224", NameKind::kUnchecked, kNone, "SHA-512/224"},
    {"sha-512/256", NameKind::kUnchecked, kNone, "SHA-512/256"},
    {"sha512/256", NameKind::kUnchecked, kNone, "SHA-512/256"},
    {"sha512_256", NameKind::kUnchecked, kNone, "SHA-512/256"},
    {"blake2", NameKind::kUnchecked, kNone, "BLAKE2"},
    {"blake2b", NameKind::kUnchecked, kNone, "BLAKE2b"},
    {"blake2s", NameKind::kUnchecked, kNone, "BLAKE2s"},
    {"blake2bp", NameKind::kUnchecked, kNone, "BLAKE2bp"},
    {"blake2sp", NameKind::kUnchecked, kNone, "BLAKE2sp"},
    {"b2sum", NameKind::kUnchecked, kNone, "BLAKE2b"},
    {"blake3", NameKind::kUnchecked, kNone, "BLAKE3"},
    {"b3sum", NameKind::kUnchecked, kNone, "BLAKE3"},
    {"ripemd", NameKind::kUnchecked, kNone, "RIPEMD-160"},
    {"ripemd160", NameKind::kUnchecked, kNone, "RIPEMD-160"},
    {"ripemd-160", NameKind::kUnchecked, kNone, "RIPEMD-160"},
    {"rmd160", NameKind::kUnchecked, kNone, "RIPEMD-160"},
    {"sm3", NameKind::kUnchecked, kNone, "SM3"},
    {"whirlpool", NameKind::kUnchecked, kNone, "Whirlpool"},
    {"xxhash", NameKind::kUnchecked, kNone, "xxHash"},
    {"xxhash32", NameKind::kUnchecked, kNone, "xxHash"},
    {"xxhash64", NameKind::kUnchecked, kNone, "xxHash"},
    {"xxhash128", NameKind::kUnchecked, kNone, "xxHash"},
    {"xxh32", NameKind::kUnchecked, kNone, "xxHash"},
    {"xxh64", NameKind::kUnchecked, kNone, "xxHash"},
    {"xxh3", NameKind::kUnchecked, kNone, "xxHash"},
    {"xxh128", NameKind::kUnchecked, kNone, "xxHash"},
    {"crc", NameKind::kUnchecked, kNone, "CRC"},
    {"crc32", NameKind::kUnchecked, kNone, "CRC-32"},
    {"crc-32", NameKind::kUnchecked, kNone, "CRC-32"},
    {"crc32c", NameKind::kUnchecked, kNone, "CRC-32C"},
    {"crc64", NameKind::kUnchecked, kNone, "CRC-64"},
    {"keccak", NameKind::kUnchecked, kNone, "Keccak"},
    {"keccak256", NameKind::kUnchecked, kNone, "Keccak-256"},
    {"keccak-256", NameKind::kUnchecked, kNone, "Keccak-256"},
    {"shake128", NameKind::kUnchecked, kNone, "SHAKE128"},
    {"shake256", NameKind::kUnchecked, kNone, "SHAKE256"},
    {"streebog", NameKind::kUnchecked, kNone, "Streebog"},
    {"gost", NameKind::kUnchecked, kNone, "GOST"},
    {"tiger", NameKind::kUnchecked, kNone, "Tiger"},
    {"k12", NameKind::kUnchecked, kNone, "KangarooTwelve"},
    {"kangarootwelve", NameKind::kUnchecked, kNone, "KangarooTwelve"},
    {"md4", NameKind::kUnchecked, kNone, "MD4"},
    {"md6", NameKind::kUnchecked, kNone, "MD6"},
};

// The length of `written` at `at` of [at, end) in any case, else 0.
std::size_t Matches(const char16_t* text, std::size_t at, std::size_t end, const char* written) {
  std::size_t i = 0;
  for (; written[i] != '\0'; ++i) {
    if (at + i >= end || Lower(text[at + i]) != static_cast<char16_t>(written[i])) return 0;
  }
  return i;
}

struct NameOnLine {
  std::size_t start;
  std::size_t end;
  const AlgorithmName* name;
};

// Every name written on [start, end) of `text`, each a whole word of its own (a name's "sum" or
// "sums" included: "sha256sum", "SHA512SUMS").
std::vector<NameOnLine> NamesOnLine(const char16_t* text, std::size_t start, std::size_t end) {
  std::vector<NameOnLine> names;
  for (std::size_t at = start; at < end; ++at) {
    if (at > start && IsLetterOrDigit(text[at - 1])) continue;
    const AlgorithmName* best = nullptr;
    std::size_t best_end = 0;
    for (const AlgorithmName& name : kNames) {
      const std::size_t length = Matches(text, at, end, name.written);
      if (length == 0) continue;
      std::size_t word_end = at + length;
      if (Matches(text, word_end, end, "sums") != 0) {
        word_end += 4;
      } else if (Matches(text, word_end, end, "sum") != 0) {
        word_end += 3;
      }
      if (word_end < end && IsLetterOrDigit(text[word_end])) continue;
      if (best == nullptr || length > std::char_traits<char>::length(best->written)) {
        best = &name;
        best_end = word_end;
      }
    }
    if (best != nullptr) {
      names.push_back({at, best_end, best});
      at = best_end;
    }
  }
  return names;
}

// Whether a name can name a digest of `bytes`: one of another algorithm always can, so that no
// digest that its line gives to that algorithm is checked as another one.
bool NameFits(const AlgorithmName& name, std::size_t bytes) {
  switch (name.kind) {
    case NameKind::kChecked:
      return DigestAlgorithmBytes(name.algorithm) == bytes;
    case NameKind::kUnchecked:
      return true;
    case NameKind::kOther:
      return false;
  }
  return false;
}

// The algorithm that a digest's length alone gives, if it has one of them.
bool AlgorithmByLength(std::size_t bytes, PlatformAlgorithm* algorithm) {
  for (unsigned i = 0; i < kDigestAlgorithms; ++i) {
    if (DigestAlgorithmBytes(static_cast<PlatformAlgorithm>(i)) == bytes) {
      *algorithm = static_cast<PlatformAlgorithm>(i);
      return true;
    }
  }
  return false;
}

}  // namespace

DigestCheckPlan PlanDigestCheck(const char16_t* text, const DigestsInText& found) {
  DigestCheckPlan plan;
  // The names of the line under way, and for each digest length the nearest name that fits one
  // of that length, before (`before[length][k]`: among the first k names) and after (`after`:
  // from the k-th on), so that a line of many names and digests takes one pass.
  constexpr std::size_t kLengths[] = {20, 28, 32, 48, 64};
  constexpr std::size_t kNoName = static_cast<std::size_t>(-1);
  std::vector<NameOnLine> names;
  std::vector<std::size_t> before[5], after[5];
  std::size_t line_start = 0, line_end = 0, passed = 0, reached = 0;
  bool first_line = true;
  for (std::size_t i = 0; i < found.long_digests.size(); ++i) {
    const LongDigestInText& digest = found.long_digests[i];
    if (first_line || digest.whole_line_start != line_start || digest.whole_line_end != line_end) {
      line_start = digest.whole_line_start;
      line_end = digest.whole_line_end;
      names = NamesOnLine(text, line_start, line_end);
      for (std::size_t l = 0; l < 5; ++l) {
        before[l].assign(names.size() + 1, kNoName);
        after[l].assign(names.size() + 1, kNoName);
        for (std::size_t k = 0; k < names.size(); ++k) {
          before[l][k + 1] = NameFits(*names[k].name, kLengths[l]) ? k : before[l][k];
        }
        for (std::size_t k = names.size(); k-- > 0;) {
          after[l][k] = NameFits(*names[k].name, kLengths[l]) ? k : after[l][k + 1];
        }
      }
      passed = reached = 0;
      first_line = false;
    }
    // The digests of a line come in its order: the names wholly before this one, and the first
    // that starts after it.
    while (passed < names.size() && names[passed].end <= digest.digits_start) ++passed;
    while (reached < names.size() && names[reached].start < digest.digits_end) ++reached;
    const std::size_t length = static_cast<std::size_t>(
        std::find(std::begin(kLengths), std::end(kLengths), digest.bytes.size()) -
        std::begin(kLengths));
    const AlgorithmName* named = nullptr;
    if (length < 5) {
      const std::size_t k =
          before[length][passed] != kNoName ? before[length][passed] : after[length][reached];
      if (k != kNoName) named = names[k].name;
    }
    PlatformAlgorithm algorithm;
    if (named != nullptr && named->kind == NameKind::kUnchecked) {
      if (plan.unchecked_name == nullptr) plan.unchecked_name = named->shown;
      continue;
    }
    if (named != nullptr) {
      algorithm = named->algorithm;
    } else if (!AlgorithmByLength(digest.bytes.size(), &algorithm)) {
      continue;  // 56 digits: SHA-224 or a truncated SHA-512 or SHA-3, none of them checked
    }
    plan.checked.push_back({i, algorithm});
    plan.algorithms |= AlgorithmBit(algorithm);
  }
  if (!plan.checked.empty()) plan.unchecked_name = nullptr;
  return plan;
}

LongDigestVerdict CompareFileDigests(const DigestCheckPlan& plan, const DigestsInText& found,
                                     const FileDigests& digests) {
  LongDigestVerdict verdict = {LongDigestResult::kMatchesNone, 0, 0, plan.algorithms};
  std::set<std::pair<PlatformAlgorithm, std::vector<unsigned char>>> different;
  for (const CheckedDigest& checked : plan.checked) {
    const std::vector<unsigned char>& bytes = found.long_digests[checked.index].bytes;
    if (bytes == digests[static_cast<unsigned>(checked.algorithm)]) {
      verdict.result = LongDigestResult::kMatch;
      verdict.index = checked.index;
      verdict.algorithms = AlgorithmBit(checked.algorithm);
      return verdict;
    }
    different.insert({checked.algorithm, bytes});
  }
  verdict.different = different.size();
  if (verdict.different == 1) {
    verdict.result = LongDigestResult::kDiffers;
    verdict.index = plan.checked.front().index;
  }
  return verdict;
}

std::string DigestAlgorithmNames(unsigned algorithms) {
  std::string names;
  for (unsigned i = 0; i < kDigestAlgorithms; ++i) {
    if ((algorithms & (1u << i)) == 0) continue;
    if (!names.empty()) names += "/";
    names += DigestAlgorithmName(static_cast<PlatformAlgorithm>(i));
  }
  return names;
}

std::string DigestLines(const std::vector<unsigned char>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string lines;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0 && i % 32 == 0) lines += '\n';
    lines += kDigits[bytes[i] >> 4];
    lines += kDigits[bytes[i] & 15];
  }
  return lines;
}
