// The BLAKE3 engine: the paper's test inputs (bytes i mod 251) and the usual messages, fed in
// every way; natively, b3sum on generated input across chunk and tree boundaries.
#include "digest/blake3.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/digest/engine_checks.h"
#include "tests/digest/long_feedings.h"

namespace {

const engine_checks::MakeEngine kBlake3 = [] { return std::make_unique<Blake3Engine>(); };

// The paper's test input: byte i is i mod 251.
std::string Pattern251(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
  return s;
}

// Digests computed with b3sum 1.2.0.
const struct {
  std::size_t length;
  const char* blake3;
} kPattern251[] = {
    {0, "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
    {1, "2d3adedff11b61f14c886e35afa036736dcd87a74d27b5c1510225d0f592e213"},
    {1023, "10108970eeda3eb932baac1428c7a2163b0e924c9a9e25b35bba72b28f70bd11"},
    {1024, "42214739f095a406f3fc83deb889744ac00df831c10daa55189b5d121c855af7"},
    {1025, "d00278ae47eb27b34faecf67b4fe263f82d5412916c1ffd97c8cb7fb814b8444"},
    {2048, "e776b6028c7cd22a4d0ba182a8bf62205d2ef576467e838ed6f2529b85fba24a"},
    {2049, "5f4d72f40d7a5f82b15ca2b2e44b1de3c2ef86c426c95c1af0b6879522563030"},
    {3072, "b98cb0ff3623be03326b373de6b9095218513e64f1ee2edd2525c7ad1e5cffd2"},
    {3073, "7124b49501012f81cc7f11ca069ec9226cecb8a2c850cfe644e327d22d3e1cd3"},
    {4096, "015094013f57a5277b59d8475c0501042c0b642e531b0a1c8f58d2163229e969"},
    {4097, "9b4052b38f1c5fc8b1f9ff7ac7b27cd242487b3d890d15c96a1c25b8aa0fb995"},
    {5120, "9cadc15fed8b5d854562b26a9536d9707cadeda9b143978f319ab34230535833"},
    {5121, "628bd2cb2004694adaab7bbd778a25df25c47b9d4155a55f8fbd79f2fe154cff"},
    {6144, "3e2e5b74e048f3add6d21faab3f83aa44d3b2278afb83b80b3c35164ebeca205"},
    {6145, "f1323a8631446cc50536a9f705ee5cb619424d46887f3c376c695b70e0f0507f"},
    {7168, "61da957ec2499a95d6b8023e2b0e604ec7f6b50e80a9678b89d2628e99ada77a"},
    {7169, "a003fc7a51754a9b3c7fae0367ab3d782dccf28855a03d435f8cfe74605e7817"},
    {8192, "aae792484c8efe4f19e2ca7d371d8c467ffb10748d8a5a1ae579948f718a2a63"},
    {8193, "bab6c09cb8ce8cf459261398d2e7aef35700bf488116ceb94a36d0f5f1b7bc3b"},
    {16384, "f875d6646de28985646f34ee13be9a576fd515f76b5b0a26bb324735041ddde4"},
    {31744, "62b6960e1a44bcc1eb1a611a8d6235b6b4b78f32e7abc4fb4c6cdcce94895c47"},
    {102400, "bc3e3d41a1146b069abffad3c0d44860cf664390afce4d9661f7902e7943e085"},
};

// Splitting at every offset costs the square of the length: past a few chunks a message is fed
// whole and in runs of sizes that meet block and chunk boundaries at every phase.
constexpr std::size_t kLongestSplitEverywhere = 4097;

std::string LongFeedings(const std::string& message, const std::string& expected) {
  return long_feedings::InRuns(kBlake3, message, expected, 32, {1, 63, 65, 1000, 1024, 1025, 4097});
}

TEST(Blake3Engine, PaperInputsEveryFeeding) {
  for (const auto& row : kPattern251) {
    const std::string message = Pattern251(row.length);
    if (row.length <= kLongestSplitEverywhere) {
      EXPECT_EQ("", engine_checks::EveryFeeding(kBlake3, message, row.blake3, 32))
          << row.length << " bytes";
    } else {
      EXPECT_EQ("", LongFeedings(message, row.blake3)) << row.length << " bytes";
    }
  }
}

TEST(Blake3Engine, UsualMessagesEveryFeeding) {
  const struct {
    std::string message;
    const char* blake3;
  } table[] = {
      {"", "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
      {"abc", "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "c19012cc2aaf0dc3d8e5c45a1b79114d2df42abb2a410bf54be09e891af06ff8"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
       "lmnopqrsmnopqrstnopqrstu",
       "553e1aa2a477cb3166e6ab38c12d59f6c5017f0885aaf079f217da00cfca363f"},
  };
  for (const auto& row : table)
    EXPECT_EQ("", engine_checks::EveryFeeding(kBlake3, row.message, row.blake3, 32)) << row.message;
  EXPECT_EQ("", LongFeedings(std::string(1000000, 'a'),
                             "616f575a1b58d4c9797d4217b9730ae5e6eb319d76edef6549b46f4efe31ff8b"))
      << "a million 'a'";
}

#ifndef _WIN32
TEST(Blake3Engine, AsB3sumOnGeneratedInput) {
  std::vector<std::size_t> lengths = {0, 1, 63, 64, 65, 127, 128, 129, 300000, 524288, 700001};
  // 1 to 40 chunks and a byte either side: every shape of the tree up to six levels, the stack
  // merging on every power of two (31, 32, 33 chunks and so on).
  for (std::size_t chunks = 1; chunks <= 40; ++chunks)
    for (std::size_t n : {chunks * 1024 - 1, chunks * 1024, chunks * 1024 + 1})
      lengths.push_back(n);
  for (std::size_t n : lengths) {
    const std::string message = engine_checks::GeneratedBytes(n, static_cast<unsigned>(n));
    EXPECT_EQ(engine_checks::ToolDigest("b3sum --num-threads 1", message),
              engine_checks::DigestHex(kBlake3, message, 32))
        << n << " bytes";
  }
}
#endif

}  // namespace
