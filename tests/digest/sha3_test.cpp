// The SHA-3 engine at its four lengths: FIPS 202's example messages and the usual ones fed in
// every way, a million 'a' in runs, and, natively, libcrypto on generated input.
#include "digest/sha3.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/digest/engine_checks.h"
#include "tests/support/hex.h"

namespace {

// Puts fixed messages, and except on Windows generated ones, through engines that differ only in
// their digest length, and compares the results as hex. The shared checks get a factory bound to
// one length and can make a new engine from it whenever they need one, while the test of a million
// bytes constructs its engines itself. The example messages are constants at namespace scope
// because the rows of the answer table refer to them and hold no copies.
engine_checks::MakeEngine Sha3(std::size_t digest_bytes) {
  return [digest_bytes] { return std::make_unique<Sha3Engine>(digest_bytes); };
}

// 56 bytes, less than the smallest rate (72 bytes, at SHA3-512), so message and padding fit one
// block at every length.
const std::string kAbc448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// 112 bytes, which separates the rates: within one block for SHA3-224 (144) and SHA3-256 (136),
// but past the first block for SHA3-384 (104) and SHA3-512 (72).
const std::string kAbc896 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmno"
    "pqrsmnopqrstnopqrstu";
// The 1600-bit example message: 0xa3 two hundred times, longer than every rate.
const std::string kA3Times200(200, '\xa3');

struct Row {
  std::size_t digest_bytes;
  // A reference, so that the twenty rows share five strings; a string named here must live as long
  // as the table.
  const std::string& message;
  const char* expected;
};

const std::string kEmpty;
const std::string kAbc = "abc";

TEST(Sha3Engine, KnownAnswersEveryFeeding) {
  const Row table[] = {
      {28, kEmpty, "6b4e03423667dbb73b6e15454f0eb1abd4597f9a1b078e3f5b5a6bc7"},
      {28, kAbc, "e642824c3f8cf24ad09234ee7d3c766fc9a3a5168d0c94ad73b46fdf"},
      {28, kAbc448, "8a24108b154ada21c9fd5574494479ba5c7e7ab76ef264ead0fcce33"},
      {28, kAbc896, "543e6868e1666c1a643630df77367ae5a62a85070a51c14cbf665cbc"},
      {28, kA3Times200, "9376816aba503f72f96ce7eb65ac095deee3be4bf9bbc2a1cb7e11e0"},
      {32, kEmpty, "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a"},
      {32, kAbc, "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532"},
      {32, kAbc448, "41c0dba2a9d6240849100376a8235e2c82e1b9998a999e21db32dd97496d3376"},
      {32, kAbc896, "916f6061fe879741ca6469b43971dfdb28b1a32dc36cb3254e812be27aad1d18"},
      {32, kA3Times200, "79f38adec5c20307a98ef76e8324afbfd46cfd81b22e3973c65fa1bd9de31787"},
      {48, kEmpty,
       "0c63a75b845e4f7d01107d852e4c2485c51a50aaaa94fc61995e71bbee983a2ac3713831264adb47fb6bd1e0"
       "58d5f004"},
      {48, kAbc,
       "ec01498288516fc926459f58e2c6ad8df9b473cb0fc08c2596da7cf0e49be4b298d88cea927ac7f539f1edf2"
       "28376d25"},
      {48, kAbc448,
       "991c665755eb3a4b6bbdfb75c78a492e8c56a22c5c4d7e429bfdbc32b9d4ad5aa04a1f076e62fea19eef51ac"
       "d0657c22"},
      {48, kAbc896,
       "79407d3b5916b59c3e30b09822974791c313fb9ecc849e406f23592d04f625dc8c709b98b43b3852b3372161"
       "79aa7fc7"},
      {48, kA3Times200,
       "1881de2ca7e41ef95dc4732b8f5f002b189cc1e42b74168ed1732649ce1dbcdd76197a31fd55ee989f2d7050"
       "dd473e8f"},
      {64, kEmpty,
       "a69f73cca23a9ac5c8b567dc185a756e97c982164fe25859e0d1dcc1475c80a615b2123af1f5f94c11e3e940"
       "2c3ac558f500199d95b6d3e301758586281dcd26"},
      {64, kAbc,
       "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e10e116e9192af3c91a7ec576"
       "47e3934057340b4cf408d5a56592f8274eec53f0"},
      {64, kAbc448,
       "04a371e84ecfb5b8b77cb48610fca8182dd457ce6f326a0fd3d7ec2f1e91636dee691fbe0c985302ba1b0d8d"
       "c78c086346b533b49c030d99a27daf1139d6e75e"},
      {64, kAbc896,
       "afebb2ef542e6579c50cad06d2e578f9f8dd6881d7dc824d26360feebf18a4fa73e3261122948efcfd492e74"
       "e82e2189ed0fb440d187f382270cb455f21dd185"},
      {64, kA3Times200,
       "e76dfad22084a8b1467fcf2ffa58361bec7628edf5f3fdc0e4805dc48caeeca81b7c13c30adf52a365958473"
       "9a2df46be589c51ca1a4a8416df6545a1ce8ba00"},
  };
  for (const Row& row : table) {
    // An empty result means that no way of feeding gave another digest. The label turns bytes into
    // the usual name, 28 bytes into SHA3-224.
    EXPECT_EQ("", engine_checks::EveryFeeding(Sha3(row.digest_bytes), row.message, row.expected,
                                              row.digest_bytes))
        << "SHA3-" << 8 * row.digest_bytes << " of " << row.message.size() << " bytes";
  }
}

// A million bytes fed split at every offset would take a trillion: whole, then in runs of a size
// prime to every rate and of 1 byte.
TEST(Sha3Engine, MillionAsInRuns) {
  const struct {
    std::size_t digest_bytes;
    const char* expected;
  } table[] = {
      {28, "d69335b93325192e516a912e6d19a15cb51c6ed5c15243e7a7fd653c"},
      {32, "5c8875ae474a3634ba4fd55ec85bffd661f32aca75c6d699d0cdcb6c115891c1"},
      {48,
       "eee9e24d78c1855337983451df97c8ad9eedf256c6334f8e948d252d5e0e76847aa0774ddb90a842190d2c55"
       "8b4b8340"},
      {64,
       "3c3a876da14034ab60627c077bb98f7e120a2a5370212dffb3385a18d4f38859ed311d0a9d5141ce9cc5c66e"
       "e689b266a8aa18ace8282a0e0db596c90b0a7b87"},
  };
  const std::string million(1000000, 'a');
  const auto* bytes = reinterpret_cast<const unsigned char*>(million.data());
  for (const auto& row : table) {
    // At SHA3-256's rate of 136, a run of 997 is seven blocks and 45 bytes, so the pending bytes
    // go 45, 90, 135, 44 and so on, and calls begin at many different fills. The last run is 9
    // bytes, since 1003 times 997 is 999991.
    for (std::size_t run : {million.size(), std::size_t{1}, std::size_t{997}}) {
      // A new engine for each run size, so that nothing absorbed in one round reaches the next.
      Sha3Engine engine(row.digest_bytes);
      for (std::size_t at = 0; at < million.size(); at += run)
        engine.Add(bytes + at, std::min(run, million.size() - at));
      // Sized before the call, because Finish gets a bare pointer and no length.
      std::vector<unsigned char> digest(row.digest_bytes);
      engine.Finish(digest.data());
      // An EXPECT and not an ASSERT: the other run sizes and lengths are still tried after a
      // mismatch, which shows whether the fault depends on the feeding.
      EXPECT_EQ(row.expected, support::Hex(digest))
          << "SHA3-" << 8 * row.digest_bytes << " in runs of " << run;
    }
  }
}

#ifndef _WIN32
TEST(Sha3Engine, AsLibcryptoOnGeneratedInput) {
  const struct {
    std::size_t digest_bytes;
    // Passed to libcrypto to choose the algorithm, so it must be a name that libcrypto knows, and
    // it must agree with the digest length beside it.
    const char* name;
  } variants[] = {{28, "SHA3-224"}, {32, "SHA3-256"}, {48, "SHA3-384"}, {64, "SHA3-512"}};
  for (const auto& variant : variants) {
    for (std::size_t n : engine_checks::GeneratedLengths()) {
      // Depends on the length alone, so a failure message, which gives variant and length, is
      // enough to find the case again.
      const std::string message = engine_checks::GeneratedBytes(n, static_cast<unsigned>(n));
      EXPECT_EQ(engine_checks::EvpDigestHex(variant.name, message),
                engine_checks::DigestHex(Sha3(variant.digest_bytes), message, variant.digest_bytes))
          << variant.name << " of " << n << " bytes";
    }
  }
}
#endif

}  // namespace
