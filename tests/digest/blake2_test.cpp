// The BLAKE2b and BLAKE2s engines: RFC 7693's answers and the usual messages fed in every way, at
// several digest lengths (each its own function, not a truncation), a million 'a' in runs, and,
// natively, libcrypto, b2sum at every length it offers and Python's hashlib on generated input.
#include "digest/blake2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/digest/engine_checks.h"
#include "tests/support/hex.h"

namespace {

// Returns a maker rather than an engine, because every feeding needs an engine of its own: the
// checks call it again for each way of splitting a message. The length is captured by value, so
// the maker stays usable after this function returns.
engine_checks::MakeEngine Blake2b(std::size_t digest_bytes) {
  return [digest_bytes] { return std::make_unique<Blake2bEngine>(digest_bytes); };
}

// The length is in bytes, as for Blake2b, and the tests here ask for 1 to 32: 32 gives
// BLAKE2s-256, 16 gives BLAKE2s-128.
engine_checks::MakeEngine Blake2s(std::size_t digest_bytes) {
  return [digest_bytes] { return std::make_unique<Blake2sEngine>(digest_bytes); };
}

// The table's rows hold references to these messages, so they stand at namespace scope, where they
// outlive each test.
const std::string kEmpty;
const std::string kAbc = "abc";
// 56 bytes, or 448 bits: less than one block of either engine, so a single, partly filled last
// block.
const std::string kAbc448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// 112 bytes, or 896 bits: still one partial block for BLAKE2b, but for BLAKE2s a full block of 64
// and a last one of 48.
const std::string kAbc896 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmno"
    "pqrsmnopqrstnopqrstu";
// Longer than one block of both: 128 + 72 bytes for BLAKE2b, 3 * 64 + 8 for BLAKE2s. The byte has
// its top bit set, so it is negative where char is signed.
const std::string kA3Times200(200, '\xa3');

// Bytes 0, 1, 2, ... `n - 1`: at 64 and 128, exactly one full block, the last, of BLAKE2s and
// BLAKE2b.
std::string Counting(std::size_t n) {
  // The cast keeps the low eight bits, so the bytes would start again from 0 after 256; the
  // lengths used here stay below that.
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i);
  return s;
}
// BLAKE2 marks its last block when compressing it, so an engine must hold back a full block until
// it knows whether more follows. With 64 bytes BLAKE2s has to finish on that held block; the 65th
// byte instead makes it an ordinary block, followed by a last one holding a single byte.
const std::string kCounting64 = Counting(64);
const std::string kCounting65 = Counting(65);
const std::string kCounting128 = Counting(128);

// One known answer. `expected` holds two lowercase hex digits for each digest byte, so 128 digits
// for a `digest_bytes` of 64.
struct Row {
  bool is_b;  // BLAKE2b, else BLAKE2s
  std::size_t digest_bytes;
  const std::string& message;
  const char* expected;
};

// The label in failure messages, with the length in bits as the algorithms are usually named: 64
// bytes of BLAKE2b give "BLAKE2b-512".
std::string Name(bool is_b, std::size_t digest_bytes) {
  return std::string(is_b ? "BLAKE2b-" : "BLAKE2s-") + std::to_string(8 * digest_bytes);
}

// The digest length goes into BLAKE2's starting state, so each length needs answers of its own:
// "abc" begins ba80a5 at 64 bytes of BLAKE2b but bddd81 at 32. An engine that cut a longer digest
// short would pass at full length and fail in the shorter rows.
TEST(Blake2Engines, KnownAnswersEveryFeeding) {
  // "abc" at BLAKE2b-512 and BLAKE2s-256 from RFC 7693; the rest from b2sum -l, openssl dgst
  // and Python's hashlib.
  const Row table[] = {
      {true, 64, kEmpty,
       "786a02f742015903c6c6fd852552d272912f4740e15847618a86e217f71f5419d25e1031afee585313896444"
       "934eb04b903a685b1448b755d56f701afe9be2ce"},
      {true, 64, kAbc,
       "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab792dc252d5de"
       "4533cc9518d38aa8dbf1925ab92386edd4009923"},
      {true, 64, kAbc448,
       "7285ff3e8bd768d69be62b3bf18765a325917fa9744ac2f582a20850bc2b1141ed1b3e4528595acc90772bdf"
       "2d37dc8a47130b44f33a02e8730e5ad8e166e888"},
      {true, 64, kAbc896,
       "ce741ac5930fe346811175c5227bb7bfcd47f42612fae46c0809514f9e0e3a11ee1773287147cdeaeedff507"
       "09aa716341fe65240f4ad6777d6bfaf9726e5e52"},
      {true, 64, kA3Times200,
       "763688d800631280e9ffe005af43679c5958cceb80a42d20baac8858ecc25dbc9870520c773e2b2d26fbc35f"
       "88f40987f88bcaa7af5eed654cb7c15675852f39"},
      {true, 64, kCounting128,
       "2319e3789c47e2daa5fe807f61bec2a1a6537fa03f19ff32e87eecbfd64b7e0e8ccff439ac333b040f19b0c4"
       "ddd11a61e24ac1fe0f10a039806c5dcc0da3d115"},
      {true, 48, kEmpty,
       "b32811423377f52d7862286ee1a72ee540524380fda1724a6f25d7978c6fd3244a6caf0498812673c5e05ef5"
       "83825100"},
      {true, 48, kAbc,
       "6f56a82c8e7ef526dfe182eb5212f7db9df1317e57815dbda46083fc30f54ee6c66ba83be64b302d7cba6ce1"
       "5bb556f4"},
      {true, 48, kAbc896,
       "a294d0d11671ec3e3034f30b498f4010e9507878d301a4c9e075273674ef25559ce5975ddc3b38a8bc1e8a00"
       "877445d9"},
      {true, 48, kA3Times200,
       "f49efc8c32489629a086f6d3489ddca611a4d7e7b2ba0eb9682f3707e00c5a55dfb346e0eece0246b38990a4"
       "500fcd5d"},
      {true, 32, kEmpty, "0e5751c026e543b2e8ab2eb06099daa1d1e5df47778f7787faab45cdf12fe3a8"},
      {true, 32, kAbc, "bddd813c634239723171ef3fee98579b94964e3bb1cb3e427262c8c068d52319"},
      {true, 32, kAbc448, "5f7a93da9c5621583f22e49e8e91a40cbba37536622235a380f434b9f68e49c4"},
      {true, 32, kAbc896, "90a0bcf5e5a67ac1578c2754617994cfc248109275a809a0721feebd1e918738"},
      {true, 32, kA3Times200, "e6b91cb946c484410765105d964fa6c53acc830587024fa3b12ba3c780e21d8e"},
      {true, 20, kAbc, "384264f676f39536840523f284921cdc68b6846b"},
      {true, 20, kAbc896, "94137afe4d2750846a78f8615acae12ed0feb275"},
      {true, 1, kEmpty, "2e"},
      {true, 1, kAbc, "6b"},
      {true, 1, kAbc896, "67"},
      {false, 32, kEmpty, "69217a3079908094e11121d042354a7c1f55b6482ca1a51e1b250dfd1ed0eef9"},
      {false, 32, kAbc, "508c5e8c327c14e2e1a72ba34eeb452f37458b209ed63a294d999b4c86675982"},
      {false, 32, kAbc448, "6f4df5116a6f332edab1d9e10ee87df6557beab6259d7663f3bcd5722c13f189"},
      {false, 32, kAbc896, "358dd2ed0780d4054e76cb6f3a5bce2841e8e2f547431d4d09db21b66d941fc7"},
      {false, 32, kA3Times200, "462f5a236559c276cd0bdac7ae17ee36c279e968befe254e3ee04b7ed0a02b50"},
      {false, 32, kCounting64, "56f34e8b96557e90c1f24b52d0c89d51086acf1b00f634cf1dde9233b8eaaa3e"},
      {false, 28, kEmpty, "1fa1291e65248b37b3433475b2a0dd63d54a11ecc4e3e034e7bc1ef4"},
      {false, 28, kAbc, "0b033fc226df7abde29f67a05d3dc62cf271ef3dfea4d387407fbd55"},
      {false, 28, kCounting64, "0f3cd451360aad6bd7c9cbc1497771315bc0e0f34c82d1f4e1052b1e"},
      {false, 20, kAbc896, "930d063e2fc123256c3e6cb37d08639ad9f73b5a"},
      {false, 16, kAbc, "aa4938119b1dc7b87cbad0ffd200d0ae"},
      {false, 16, kCounting65, "399d3e92ccfcedcdde9bf4c2be14cf8c"},
      {false, 1, kEmpty, "a1"},
      {false, 1, kCounting64, "9b"},
  };
  for (const Row& row : table) {
    const auto make = row.is_b ? Blake2b(row.digest_bytes) : Blake2s(row.digest_bytes);
    // EveryFeeding returns an empty string when all feedings agree, so comparing with "" makes a
    // failure print which feeding went wrong and what it gave.
    EXPECT_EQ("", engine_checks::EveryFeeding(make, row.message, row.expected, row.digest_bytes))
        << Name(row.is_b, row.digest_bytes) << " of " << row.message.size() << " bytes";
  }
}

// A million bytes fed split at every offset would take a trillion: whole, then in runs of 1
// byte and of a size prime to both block sizes.
TEST(Blake2Engines, MillionAsInRuns) {
  const struct {
    bool is_b;
    std::size_t digest_bytes;
    const char* expected;
  } table[] = {
      {true, 64,
       "98fb3efb7206fd19ebf69b6f312cf7b64e3b94dbe1a17107913975a793f177e1d077609d7fba363cbba00d05"
       "f7aa4e4fa8715d6428104c0a75643b0ff3fd3eaf"},
      {true, 32, "0741850f36cba4259628355d1073e24ddb9ca0e1bfac36fd39ae5dc2101e23a4"},
      {false, 32, "bec0c0e6cde5b67acb73b81f79a67a4079ae1c60dac9d2661af18e9f8b50dfa5"},
  };
  // A million is 15625 blocks of 64 exactly, so BLAKE2s ends on a full block; BLAKE2b takes 7812
  // blocks of 128 and ends on a half-filled one of 64 bytes.
  const std::string million(1000000, 'a');
  const auto* bytes = reinterpret_cast<const unsigned char*>(million.data());
  for (const auto& row : table) {
    for (std::size_t run : {million.size(), std::size_t{1}, std::size_t{997}}) {
      // The trailing call runs the maker, so each run size starts from a fresh engine and no state
      // carries over from the one before.
      const auto engine = (row.is_b ? Blake2b(row.digest_bytes) : Blake2s(row.digest_bytes))();
      // The last run is cut to what remains, or Add would read past the string: 1003 runs of 997
      // bytes reach 999991, which leaves 9.
      for (std::size_t at = 0; at < million.size(); at += run)
        engine->Add(bytes + at, std::min(run, million.size() - at));
      std::vector<unsigned char> digest(row.digest_bytes);
      engine->Finish(digest.data());
      EXPECT_EQ(row.expected, support::Hex(digest))
          << Name(row.is_b, row.digest_bytes) << " in runs of " << run;
    }
  }
}

#ifndef _WIN32
TEST(Blake2Engines, AsLibcryptoOnGeneratedInput) {
  for (std::size_t n : engine_checks::GeneratedLengths()) {
    // Seeding with the length gives the same bytes on each run, so the length in a failure message
    // is enough to rebuild its input.
    const std::string message = engine_checks::GeneratedBytes(n, static_cast<unsigned>(n));
    // EvpDigestHex gives "" when libcrypto lacks the algorithm or fails. Our side is never empty,
    // so a missing reference fails the test instead of passing unnoticed.
    EXPECT_EQ(engine_checks::EvpDigestHex("BLAKE2B-512", message),
              engine_checks::DigestHex(Blake2b(64), message, 64))
        << "BLAKE2b-512 of " << n << " bytes";
    EXPECT_EQ(engine_checks::EvpDigestHex("BLAKE2S-256", message),
              engine_checks::DigestHex(Blake2s(32), message, 32))
        << "BLAKE2s-256 of " << n << " bytes";
  }
}

// Lengths around the block boundary, where the final block is full, partial or alone.
constexpr std::size_t kAroundOneBlock[] = {0, 127, 128, 129, 256};

TEST(Blake2Engines, AsB2sumAtEveryLengthOnGeneratedInput) {
  // BLAKE2b's lengths are whole bytes, so the bits go up by 8: 64 digest lengths with five
  // messages each, which starts b2sum 320 times. That is why the message lengths are so few here.
  for (std::size_t bits = 8; bits <= 512; bits += 8) {
    for (std::size_t n : kAroundOneBlock) {
      const std::string message = engine_checks::GeneratedBytes(n, static_cast<unsigned>(bits + n));
      // b2sum takes its length in bits and our engine in bytes: 256 on the command line goes with
      // 32 here.
      EXPECT_EQ(engine_checks::ToolDigest("b2sum -l " + std::to_string(bits), message),
                engine_checks::DigestHex(Blake2b(bits / 8), message, bits / 8))
          << "BLAKE2b-" << bits << " of " << n << " bytes";
    }
  }
}

TEST(Blake2Engines, AsB2sumAt256And384OnMoreGeneratedInput) {
  // Lengths one below, at and one above multiples of a block, then some up to many blocks: 65537
  // is 512 blocks of 128 and one byte.
  const std::size_t lengths[] = {1,    2,    55,   56,   63,   64,    65,    111,   112,    113,
                                 120,  200,  255,  257,  383,  384,   385,   511,   512,    513,
                                 1000, 1023, 1024, 1025, 4096, 65535, 65536, 65537, 100000, 300001};
  for (std::size_t bits : {256u, 384u}) {
    for (std::size_t n : lengths) {
      const std::string message = engine_checks::GeneratedBytes(n, static_cast<unsigned>(n));
      EXPECT_EQ(engine_checks::ToolDigest("b2sum -l " + std::to_string(bits), message),
                engine_checks::DigestHex(Blake2b(bits / 8), message, bits / 8))
          << "BLAKE2b-" << bits << " of " << n << " bytes";
    }
  }
}

// libcrypto and b2sum have no BLAKE2s below 256 bits; Python's hashlib has every length. One
// process per message writes all 32 digests, joined by commas.
TEST(Blake2Engines, Blake2sAsHashlibAtEveryLengthOnGeneratedInput) {
  // The shell passes the single-quoted script on unchanged, so the Python inside must use double
  // quotes alone. The join must not put spaces between digests, as ToolDigest keeps just the first
  // word of the output.
  const std::string command =
      "python3 -c 'import hashlib, sys; m = sys.stdin.buffer.read(); "
      "print(\",\".join(hashlib.blake2s(m, digest_size=n).hexdigest() for n in range(1, 33)))'";
  for (std::size_t n : {0u, 1u, 63u, 64u, 65u, 128u, 129u, 1000u}) {
    const std::string message = engine_checks::GeneratedBytes(n, static_cast<unsigned>(n));
    std::string ours;
    // Built in the order of the script's range(1, 33), with a comma before each digest but the
    // first. The two strings match only if all 32 lengths do.
    for (std::size_t bytes = 1; bytes <= 32; ++bytes)
      ours += (bytes > 1 ? "," : "") + engine_checks::DigestHex(Blake2s(bytes), message, bytes);
    // A single comparison of 1087 characters: 1056 hex digits and 31 commas. To find the length at
    // fault, count the commas before the first difference: none means 1 byte.
    EXPECT_EQ(engine_checks::ToolDigest(command, message), ours)
        << "BLAKE2s-8 to BLAKE2s-256 of " << n << " bytes";
  }
}
#endif

}  // namespace
