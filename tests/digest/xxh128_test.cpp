// The XXH3-128 engine: one input of every length class and the usual messages, fed in every way
// (which drives the held bytes past 240 and the last stripe across what was already taken);
// natively, xxhsum -H2 on generated input of every length to 300 and past blocks.
#include "digest/xxh128.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "digest/wide_multiply.h"
#include "tests/digest/engine_checks.h"
#include "tests/digest/long_feedings.h"
#include "tests/support/hex.h"

#ifndef _WIN32
#include "tests/support/scratch.h"
#endif

namespace {

// Compares 128-bit digests with fixed tables and, except on Windows, with the output of xxhsum,
// and checks the portable 64-bit multiplication separately. Short messages are split in every way,
// long ones go through InRuns, which makes a new engine from this factory for each run size. For
// the widest comparison, generated messages are written to a scratch folder, hashed by a single
// xxhsum process, and each digest is then looked up by its file's path.
const engine_checks::MakeEngine kXxh128 = [] { return std::make_unique<Xxh128Engine>(); };

// Byte i is i mod 251, as in the BLAKE3 paper's test inputs.
std::string Pattern251(std::size_t n) {
  std::string s(n, '\0');
  // 251 is prime, so the pattern does not line up with stripes or blocks: byte 256 is 5, not 0
  // again. With a period of 256 all the blocks would be equal, and one taken for another would not
  // show.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
  return s;
}

// Sizes on either side of the 64-byte stripe, of 256 and of the 1024-byte block, and one of four
// blocks and a byte. InRuns puts the whole message in front of these.
const std::vector<std::size_t> kRuns = {1, 63, 65, 255, 256, 257, 1000, 1024, 4097};

TEST(Xxh128Engine, EveryLengthClassEveryFeeding) {
  // Digests computed with xxhsum 0.8.1 -H2: empty, 1-3, 4-8, 9-16, 17-128, 129-240 and the long
  // form's stripes (64 bytes) and blocks (1024 bytes).
  const struct {
    std::size_t length;
    const char* xxh128;
  } table[] = {
      {0, "99aa06d3014798d86001c324468d497f"},    {1, "a6cd5e9392000f6ac44bdff4074eecdb"},
      {2, "6a4a5274c1b0d3add6645fc3051a9457"},    {3, "e3b55f57945a17cf5f4299fc161c9cbb"},
      {4, "eb70bf5fc779e9e6a6111d53e80a3db5"},    {5, "9434532106a7c141c920d2347a85929b"},
      {8, "e1e4432a62217fe4cfd50c61c8bb98c1"},    {9, "16c769d83e4aebce907931979dca3746"},
      {15, "301a9f754e8f569a0017ea4be19bc787"},   {16, "72950631827607e2842812cc870dcae2"},
      {17, "685bc458b37d057fc06e233df7729217"},   {31, "4ed3946d393b687bb54de3993874ed20"},
      {32, "25e7c9b3424ceed2457d9566b6fcd697"},   {33, "02175c3aabb00637e08d84951339de86"},
      {64, "9c6e140a465545e590c1971ddb04ce74"},   {127, "d5add870c9c9e00f060c2e3ddf0f2fb9"},
      {128, "14792fc3af88dc6c05321a0b64d67b41"},  {129, "dd5e74ac6b45f54ebc30b63382b09a3b"},
      {200, "cb0395310643ba0edd97e9af3609d9f5"},  {239, "9843ab31a06be0dffe21374628fcc539"},
      {240, "65b5be86da5540e7c92b68e16f83bbb6"},  {241, "1da1cb61bcb8a2a102e8cd95421c6d02"},
      {255, "65652759c081c563074191baf9c49567"},  {256, "96c36c85d00e5bc544f5d90dacde463a"},
      {257, "8c650dc0594ae28188fc3f7934a6c9be"},  {320, "5b6936509fe4670f8a1836a6cc02f09e"},
      {1023, "4325711b0ed4d742d3d91d80ac495685"}, {1024, "d0ac1f7b93bf57b9e5d78bafa45b2aa5"},
      {1025, "2882ebca04ec915ce95c42288f28186e"}, {2047, "6c555bf670e067a3c95eaacd676cd049"},
      {2048, "a5141efedfefc1af25339063db861586"}, {2049, "39a54bc93f74921b6c9600c0e506e2ae"},
      {4096, "e12cd72144990fe57135ffa504f1bc71"}, {8193, "eaa446aa30f78391d6735a2b792cf505"},
  };
  for (const auto& row : table)
    EXPECT_EQ("", engine_checks::EveryFeeding(kXxh128, Pattern251(row.length), row.xxh128, 16))
        << row.length << " bytes";
  // 102400 bytes are exactly 100 blocks, so this message ends on a block boundary.
  EXPECT_EQ("", long_feedings::InRuns(kXxh128, Pattern251(102400),
                                      "ecd387d36185351b1428e17f1cac2837", 16, kRuns))
      << "102400 bytes";
}

TEST(Xxh128Engine, UsualMessagesEveryFeeding) {
  const struct {
    std::string message;
    const char* xxh128;
  } table[] = {
      {"", "99aa06d3014798d86001c324468d497f"},
      {"abc", "06b05ab6733a618578af5f94892f3950"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "3d62d22a5169b016c0d894fd4828a1a7"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
       "lmnopqrsmnopqrstnopqrstu",
       "97d535cb0c62bf199c12d0b7e499edb8"},
  };
  for (const auto& row : table)
    EXPECT_EQ("", engine_checks::EveryFeeding(kXxh128, row.message, row.xxh128, 16)) << row.message;
  // A million bytes are 976 blocks and 576 bytes, or nine whole stripes: the message ends inside a
  // block but on the edge of a stripe.
  EXPECT_EQ("", long_feedings::InRuns(kXxh128, std::string(1000000, 'a'),
                                      "a545df8e384a9579b1fd6fae5285c4eb", 16, kRuns))
      << "a million 'a'";
}

#ifdef __SIZEOF_INT128__
// The four-product multiply serves compilers without 128-bit integers, so it is checked here
// against the compiler's product, on the extremes and on random operands.
TEST(Xxh128Engine, PortableWideMultiplyAsInt128) {
  // The extremes test the carries between the partial products. The largest operands give high
  // word 2^64 - 2 and low word 1; 2^32 squared gives high 1 and low 0; 0xFFFFFFFF squared still
  // fits the low word.
  std::vector<std::pair<uint64_t, uint64_t>> operands = {
      {0, 0}, {~0ull, ~0ull}, {~0ull, 1}, {0xFFFFFFFFull, 0xFFFFFFFFull}, {1ull << 32, 1ull << 32}};
  std::mt19937_64 rng(128);
  // The seed is fixed, so the draws repeat. Which of the two calls runs first is up to the
  // compiler, which can only swap the operands of a product.
  for (int i = 0; i < 100000; ++i) operands.emplace_back(rng(), rng());
  for (const auto& [a, b] : operands) {
    // One operand is widened before the multiplication; otherwise the product would be cut to 64
    // bits and its high half lost.
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    const wide_multiply::Product got = wide_multiply::Portable(a, b);
    // An ASSERT, so that a broken multiply stops at the first bad pair and does not report up to a
    // hundred thousand.
    ASSERT_EQ(static_cast<uint64_t>(p), got.low) << a << " * " << b;
    ASSERT_EQ(static_cast<uint64_t>(p >> 64), got.high) << a << " * " << b;
  }
}
#endif

#ifndef _WIN32
// One xxhsum run over many files: its lines, "<digest>  <path>", by path.
std::map<std::string, std::string> XxhsumOf(const std::vector<std::string>& paths) {
  std::string command = "xxhsum -H2";
  // The quotes keep a path with spaces in one piece for the shell; the path itself must hold no
  // single quote.
  for (const auto& path : paths) command += " '" + path + "'";
  std::map<std::string, std::string> digests;
  std::FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r");
  // An empty map also results when xxhsum is absent, since its output then has no lines; the
  // caller notices by the number of entries.
  if (!p) return digests;
  // Must hold a whole line, digest and path together, as fgets would return a longer one in parts.
  char line[4096];
  while (std::fgets(line, sizeof line, p)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    // The first double space ends the digest: after 32 hex digits `gap` is 32 and the path starts
    // at 34.
    const std::size_t gap = text.find("  ");
    if (gap != std::string::npos) digests[text.substr(gap + 2)] = text.substr(0, gap);
  }
  ::pclose(p);
  return digests;
}

TEST(Xxh128Engine, AsXxhsumOnGeneratedInput) {
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 300; ++n) lengths.push_back(n);
  // Mostly one below, at and one above an edge; 1088 is a block and one stripe. With 0 to 300
  // these make 320 lengths.
  for (std::size_t n : {511u, 512u, 513u, 1023u, 1024u, 1025u, 1087u, 1088u, 1089u, 2047u, 2048u,
                        2049u, 3072u, 16384u, 16385u, 65536u, 100000u, 300001u, 1000003u})
    lengths.push_back(n);
  const scratch::Folder folder;
  std::vector<std::string> paths;
  std::vector<std::string> messages;
  for (std::size_t n : lengths) {
    messages.push_back(engine_checks::GeneratedBytes(n, static_cast<unsigned>(n)));
    // The length is the file name, so the lengths must all differ: a repeated one would overwrite
    // its file and leave fewer digests than lengths.
    paths.push_back(folder.FullPath(std::to_string(n)));
    scratch::WriteBytes(paths.back(), messages.back());
  }
  const auto expected = XxhsumOf(paths);
  ASSERT_EQ(lengths.size(), expected.size()) << "xxhsum -H2 gave a line for each file";
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    const auto it = expected.find(paths[i]);
    // Equal counts do not prove equal paths, and the iterator is dereferenced next, so a path not
    // found has to end the test here.
    ASSERT_NE(expected.end(), it) << paths[i];
    EXPECT_EQ(it->second, engine_checks::DigestHex(kXxh128, messages[i], 16))
        << lengths[i] << " bytes";
  }
}

TEST(Xxh128Engine, AsXxhsumFedInPieces) {
  // Long inputs in pieces that leave the held bytes at every fill, as a file read would.
  for (std::size_t n : {241u, 300u, 1024u, 1025u, 5000u, 70001u}) {
    const std::string message = engine_checks::GeneratedBytes(n, static_cast<unsigned>(n) + 7);
    // The tool hashes each message once and InRuns compares every feeding with that digest. For
    // 241 bytes, runs of 240 leave one byte for a second call, while 241, 300 and 1023 all come to
    // a single call.
    EXPECT_EQ("", long_feedings::InRuns(kXxh128, message,
                                        engine_checks::ToolDigest("xxhsum -H2", message), 16,
                                        {3, 64, 100, 240, 241, 300, 1023}))
        << n << " bytes";
  }
}
#endif

}  // namespace
