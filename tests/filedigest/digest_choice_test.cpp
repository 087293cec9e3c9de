// The copied digests longer than MD5's: the algorithm that each one's length or line gives it,
// the verdict against a real file's digests, and the file read again, against sha1sum to
// sha512sum on generated files.
#include "filedigest/digest_choice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "filedigest/file_digests.h"
#include "tests/support/hex.h"
#include "tests/support/raised.h"
#include "tests/support/scratch.h"

namespace {

using support::Pairs;
using support::Upper;

using A = PlatformAlgorithm;
// One bit for each algorithm, so that | joins them into a set. ComputeFileDigests takes such a
// set, and a plan and a verdict each hold one in `algorithms`.
constexpr unsigned k1 = AlgorithmBit(A::kSha1), k256 = AlgorithmBit(A::kSha256),
                   k384 = AlgorithmBit(A::kSha384), k512 = AlgorithmBit(A::kSha512);

// The published (FIPS 180) digests of "abc", and those of "" as others.
const std::u16string kAbc1 = u"a9993e364706816aba3e25717850c26c9cd0d89d";
const std::u16string kAbc256 = u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::u16string kAbc384 =
    u"cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c82"
    u"5a7";
// The pieces join into one literal of 93 + 3 + 32 = 128 digits. A digit lost at a seam would leave
// a length that is not SHA-512's.
const std::u16string kAbc512 =
    u"ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3fee"
    u"bbd"
    u"454d4423643ce80e2a9ac94fa54ca49f";
const std::u16string kEmpty1 = u"da39a3ee5e6b4b0d3255bfef95601890afd80709";
const std::u16string kEmpty256 =
    u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const std::u16string kEmpty512 =
    u"cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877ee"
    u"c2f"
    u"63b931bd47417a81a538327af927da3e";
const std::u16string kMd5 = u"900150983cd24fb0d6963f7d28e17f72";  // MD5 of "abc"

// The part of a DigestCheckPlan that a table can write down and compare with ==: each checked
// digest as its index and its algorithm, in the plan's order.
struct Planned {
  std::vector<std::pair<std::size_t, A>> checked;
  // Null when there is no name to report. That includes a text where another digest is checked:
  // with a SHA-256 and a SHA3-256 on one line, the second is left out and not named here.
  const char* unchecked;
};

// Runs both steps on one text. The plan gets the text's pointer again beside `found`, so it has to
// be the buffer that was searched.
Planned Plan(const std::u16string& text) {
  const DigestsInText found = FindDigestsInText(text.data(), text.size());
  const DigestCheckPlan plan = PlanDigestCheck(text.data(), found);
  Planned planned = {{}, plan.unchecked_name};
  // Rebuilt from the checked entries, so plan.algorithms must hold their bits and no others: a
  // SHA-1 beside two SHA-256 gives k1 | k256.
  unsigned algorithms = 0;
  for (const CheckedDigest& c : plan.checked) {
    planned.checked.push_back({c.index, c.algorithm});
    algorithms |= AlgorithmBit(c.algorithm);
  }
  EXPECT_EQ(algorithms, plan.algorithms);
  return planned;
}

// A digit is four bits: 40 digits are SHA-1's 160 bits, 64 are 256, 96 are 384 and 128 are 512.
// The name of an algorithm that is not checked takes the digest out of the plan, even at a length
// that is not its own (crc32 before 40 digits). The name of a checked one that does not fit, SHA-1
// before 64 digits, gives way to the length.
TEST(PlanDigestCheck, TheAlgorithmOfEachCopiedDigest) {
  const struct {
    const char* name;
    std::u16string text;
    std::vector<std::pair<std::size_t, A>> checked;
    const char* unchecked;
  } cases[] = {
      {"40 digits", kAbc1, {{0, A::kSha1}}, nullptr},
      {"64 digits", kAbc256, {{0, A::kSha256}}, nullptr},
      {"96 digits", u"0x" + Upper(kAbc384), {{0, A::kSha384}}, nullptr},
      {"128 digits", kAbc512, {{0, A::kSha512}}, nullptr},
      {"56 digits: never checked", kAbc256.substr(0, 56), {}, nullptr},
      {"sha256sum's list",
       kAbc256 + u"  a.iso\n" + kEmpty256 + u" *b.iso\n",
       {{0, A::kSha256}, {1, A::kSha256}},
       nullptr},
      {"shasum names nothing", u"$ shasum a.iso\n" + kAbc1 + u"  a.iso", {{0, A::kSha1}}, nullptr},
      {"shasum -a 256", u"shasum -a 256: " + kAbc256, {{0, A::kSha256}}, nullptr},
      {"the tagged form", u"SHA512 (a.iso) = " + kAbc512, {{0, A::kSha512}}, nullptr},
      {"SHA-256: before", u"SHA-256: " + kAbc256, {{0, A::kSha256}}, nullptr},
      {"sha1sum after", kAbc1 + u"  (sha1sum)", {{0, A::kSha1}}, nullptr},
      {"a SHA384SUMS list named", u"SHA384SUMS: " + kAbc384, {{0, A::kSha384}}, nullptr},
      {"certutil's spaced pairs",
       u"SHA256 hash of a.iso:\r\n" + Pairs(kAbc256, u' ') + u"\r\n",
       {{0, A::kSha256}},
       nullptr},
      {"colon pairs after a short word", u"ok: 12 " + Pairs(kAbc1, u':'), {{0, A::kSha1}}, nullptr},
      {"spaced pairs after a date", u"2024-01-05 " + Pairs(kAbc256, u' '), {}, nullptr},
      {"SHA3-256", u"SHA3-256: " + kAbc256, {}, "SHA3-256"},
      {"sha3_512", u"sha3_512 " + kAbc512, {}, "SHA3-512"},
      {"SHA-512/256", u"SHA-512/256 = " + kAbc256, {}, "SHA-512/256"},
      {"BLAKE2b", kAbc512 + u"  a.iso (BLAKE2b)", {}, "BLAKE2b"},
      {"b2sum", u"b2sum: " + kAbc512, {}, "BLAKE2b"},
      {"BLAKE2s", u"BLAKE2s-256 " + kAbc256, {}, "BLAKE2s"},
      {"BLAKE3", u"BLAKE3: " + kAbc256, {}, "BLAKE3"},
      {"RIPEMD-160", u"RIPEMD-160: " + kAbc1, {}, "RIPEMD-160"},
      {"SM3", u"SM3 " + kAbc256, {}, "SM3"},
      {"Whirlpool", u"Whirlpool: " + kAbc512, {}, "Whirlpool"},
      {"xxHash", u"XXH128 " + kAbc256, {}, "xxHash"},
      {"CRC32", u"crc32 " + kAbc1, {}, "CRC-32"},
      {"a name glued to a word names nothing",
       u"xsha3-256: " + kAbc256,
       {{0, A::kSha256}},
       nullptr},
      {"SHA384 is no SHA3", u"SHA384: " + kAbc384, {{0, A::kSha384}}, nullptr},
      {"a name of another length: the length decides",
       u"SHA-1: " + kAbc256,
       {{0, A::kSha256}},
       nullptr},
      {"MD5 names no longer digest", u"MD5: " + kAbc256, {{0, A::kSha256}}, nullptr},
      {"the last name before the digest",
       u"SHA3-256 / SHA-256: " + kAbc256,
       {{0, A::kSha256}},
       nullptr},
      {"names on other lines do not count", u"BLAKE3:\n" + kAbc256, {{0, A::kSha256}}, nullptr},
      {"a list mixing algorithms",
       u"SHA1: " + kAbc1 + u"\nSHA256: " + kEmpty256 + u"\nSHA-512: " + kAbc512 + u"\nSHA3-256: " +
           kAbc256 + u"\n",
       {{0, A::kSha1}, {1, A::kSha256}, {2, A::kSha512}},
       nullptr},
      {"each digest its own name on one line",
       u"SHA-256 " + kAbc256 + u" SHA3-256 " + kEmpty256,
       {{0, A::kSha256}},
       nullptr},
      {"no digest", u"SHA-256", {}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Planned got = Plan(c.text);
    EXPECT_EQ(c.checked, got.checked);
    // Compares the characters, not the pointers, and takes null as equal to null alone: a row with
    // nullptr would fail on an empty name too.
    EXPECT_STREQ(c.unchecked, got.unchecked);
  }
}

// The text is a single line of about 7.4 million units. Going back to the line's start for each
// digest's name would take quadratic time; the test sets no limit of its own, so that would show
// as a very long run.
TEST(PlanDigestCheck, OneLineOfAHundredThousandNamedDigests) {
  // Each digest after its own name, every third one named as an algorithm that is not checked.
  std::u16string text;
  for (int i = 0; i < 100000; ++i) {
    // The brackets are needed: + binds tighter than ?:, so without them the digest would be joined
    // to the second name alone.
    text += (i % 3 == 2 ? u"BLAKE3 " : u"SHA-256 ") + kAbc256 + u", ";
  }
  const Planned got = Plan(text);
  // i % 3 == 2 holds for 33333 of the 100000, from 2 to 99998, which leaves 66667. It is an ASSERT
  // because back() and [2] below need those entries.
  ASSERT_EQ(66667u, got.checked.size());
  EXPECT_EQ(std::make_pair(std::size_t{99999}, A::kSha256), got.checked.back());
  // An index counts the digests left out as well: 0 and 1 are checked, 2 is named BLAKE3, so the
  // third checked one is 3.
  EXPECT_EQ(std::make_pair(std::size_t{3}, A::kSha256), got.checked[2]);
}

class CompareFileDigestsTest : public ::testing::Test {
 protected:
  // The file's content is "abc", so the kAbc constants are its digests and the kEmpty ones belong
  // to other content.
  void SetUp() override {
    scratch::WriteBytes(m_folder.Path("abc"), "abc");
    // All four, since a row may call for any of them; a digest that is not asked for comes back
    // empty.
    m_digests = ComputeFileDigests(m_folder.Path("abc").c_str(), k1 | k256 | k384 | k512);
  }
  scratch::Folder m_folder;
  FileDigests m_digests;
};

// One match anywhere in the list settles the verdict. Without a match, one distinct digest gives
// kDiffers and several give kMatchesNone.
TEST_F(CompareFileDigestsTest, WhatTheFilesDigestsMakeOfTheText) {
  using R = LongDigestResult;
  const struct {
    const char* name;
    std::u16string text;
    R result;
    // `index` is the digest that matched, or 0 when none did. `different` counts a repeated digest
    // once and is 0 on a match: the same SHA-1 twice gives 1, two unlike SHA-256 give 2.
    std::size_t index, different;
    // On a match, the bit of the matching digest alone: k512 in the list of three algorithms.
    // Without one, the bits of all that were compared: k1 | k512.
    unsigned algorithms;
  } cases[] = {
      {"SHA-1", kAbc1, R::kMatch, 0, 0, k1},
      {"SHA-256", u"SHA-256: " + Upper(kAbc256), R::kMatch, 0, 0, k256},
      {"SHA-384", Pairs(kAbc384, u':'), R::kMatch, 0, 0, k384},
      {"SHA-512", kAbc512 + u"  abc", R::kMatch, 0, 0, k512},
      {"another SHA-256", kEmpty256, R::kDiffers, 0, 1, k256},
      {"another SHA-1, twice", kEmpty1 + u"\n" + kEmpty1, R::kDiffers, 0, 1, k1},
      {"another SHA-512", kEmpty512, R::kDiffers, 0, 1, k512},
      {"the second of a list", kEmpty256 + u"  e\n" + kAbc256 + u"  abc\n", R::kMatch, 1, 0, k256},
      {"none of a list", kEmpty256 + u"  e\n" + kEmpty256.substr(1) + u"0  f\n", R::kMatchesNone, 0,
       2, k256},
      {"a list mixing algorithms: the SHA-512 matches",
       kEmpty1 + u"\n" + kEmpty256 + u"\n" + kAbc512, R::kMatch, 2, 0, k512},
      {"a list mixing algorithms: none", kEmpty1 + u"\n" + kEmpty512, R::kMatchesNone, 0, 2,
       k1 | k512},
      // The SHA-256 of "abc", named as SHA-1 (of another length): the length decides.
      {"a name that does not fit", u"SHA-1 " + kAbc256, R::kMatch, 0, 0, k256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DigestsInText found = FindDigestsInText(c.text.data(), c.text.size());
    // Digests of MD5's length would be in found.digests; with none there, the verdict rests on the
    // longer ones alone.
    ASSERT_TRUE(found.digests.empty());
    const DigestCheckPlan plan = PlanDigestCheck(c.text.data(), found);
    ASSERT_FALSE(plan.checked.empty());
    const LongDigestVerdict got = CompareFileDigests(plan, found, m_digests);
    // Compared as ints, so that a failure prints plain numbers.
    EXPECT_EQ(static_cast<int>(c.result), static_cast<int>(got.result));
    EXPECT_EQ(c.index, got.index);
    EXPECT_EQ(c.different, got.different);
    EXPECT_EQ(c.algorithms, got.algorithms);
  }
}

TEST(DigestAlgorithmNames, NamesEachAlgorithmOfTheSet) {
  EXPECT_EQ("SHA-256", DigestAlgorithmNames(k256));
  // The names come from the shortest digest to the longest, whatever order the bits are written
  // in.
  EXPECT_EQ("SHA-1/SHA-384/SHA-512", DigestAlgorithmNames(k512 | k1 | k384));
}

TEST(DigestLines, SixtyFourDigitsALine) {
  std::vector<unsigned char> sha512(64);
  // 7 is odd, so i * 7 modulo 256 gives 64 unlike bytes (36 gives 252, 37 gives 3), and a byte
  // repeated or out of place changes the hex text.
  for (std::size_t i = 0; i < sha512.size(); ++i) sha512[i] = static_cast<unsigned char>(i * 7);
  const std::string lines = DigestLines(sha512);
  // 64 bytes make 128 digits with one newline between the halves: 64 + 1 + 64. None follows the
  // last line.
  ASSERT_EQ(129u, lines.size());
  EXPECT_EQ('\n', lines[64]);
  EXPECT_EQ(support::Hex(sha512), lines.substr(0, 64) + lines.substr(65));
  const std::vector<unsigned char> sha256(sha512.begin(), sha512.begin() + 32);
  EXPECT_EQ(support::Hex(sha256), DigestLines(sha256)) << "one line";
}

// The peer's digest of `path` ("sha256sum", ...).
std::string PeerDigest(const char* tool, const std::string& path) {
  // The command goes through a shell: the quotes keep a path with spaces in one piece, and the
  // path itself must hold no single quote.
  const std::string command = std::string(tool) + " '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  char line[256] = {};
  // The first line is enough. A long path may not fit in the buffer, but the digest stands first
  // and takes at most 128 of its characters.
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  // An empty string equals no digest's hex, so a missing tool fails the test instead of passing
  // unnoticed.
  if (!read) return "";
  const std::string text(line);
  return text.substr(0, text.find(' '));
}

TEST(ComputeFileDigests, AsSha1sumToSha512sumOnGeneratedFiles) {
  scratch::Folder folder;
  const std::size_t sizes[] = {0,
                               1,
                               127,
                               128,
                               kFileDigestsChunk - 1,
                               kFileDigestsChunk,
                               kFileDigestsChunk + 1,
                               3 * kFileDigestsChunk + 17};
  // In the order of the entries of FileDigests, since `a` indexes both: 2 is SHA-384 in each.
  const char* tools[kDigestAlgorithms] = {"sha1sum", "sha256sum", "sha384sum", "sha512sum"};
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    // i * 131 alone would repeat every 256 bytes. The i / 977 shifts the pattern as it goes on:
    // byte 0 is 0, byte 1024 is 1.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 977) & 255);
    const std::string path = folder.Path("f" + std::to_string(size));
    scratch::WriteBytes(path, bytes);
    const FileDigests all = ComputeFileDigests(path.c_str(), k1 | k256 | k384 | k512);
    for (unsigned a = 0; a < kDigestAlgorithms; ++a) {
      EXPECT_EQ(PeerDigest(tools[a], path), support::Hex(all[a])) << tools[a];
    }
    // One algorithm alone: the others are not computed.
    const FileDigests one = ComputeFileDigests(path.c_str(), k384);
    EXPECT_EQ(all[2], one[2]);
    EXPECT_TRUE(one[0].empty() && one[1].empty() && one[3].empty());
  }
}

TEST(ComputeFileDigests, AFileThatCannotBeReadRaisesTheDropsError) {
  scratch::Folder folder;
  const struct {
    std::string path;
    std::string text;
  } cases[] = {
      {folder.Path("gone.iso"), folder.FullPath("gone.iso") + " was not found."},
      {folder.Relative(), "Access to " + folder.Full() + " was denied."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const support::RaisedFileError raised =
        support::CatchFileError([&] { ComputeFileDigests(c.path.c_str(), k256); });
    EXPECT_TRUE(raised.raised);
    EXPECT_EQ(c.text, raised.text);
    // Opening a missing file to read it must not leave an empty one behind.
    EXPECT_FALSE(scratch::Exists(folder.Path("gone.iso"))) << "created nothing";
  }
}

}  // namespace
