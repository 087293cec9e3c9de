// The SHA-2 engines: the examples of FIPS 180-4 (with the empty message and a million 'a') for
// every digest length, fed in every way, on every path that the processor has (its SHA
// instructions, BMI2, the portable code); natively, libcrypto on generated input.
#include "digest/sha2.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/digest/engine_checks.h"
#include "tests/support/hex.h"

namespace {

// Builds a list of engine factories, one for each pairing of a SHA-2 digest with a code path that
// the processor offers, and puts the same messages through them all. An entry carries its printed
// name, its key into the answer table, libcrypto's name and the digest length, so the test loops
// need not know which engine class is behind it. Expected values come from the fixed table or,
// except on Windows, from libcrypto. On Linux a separate test compares the path taken by default
// with the processor's flags.
const char* PathName(Sha2Path path) {
  switch (path) {
    case Sha2Path::kPortable:
      return "portable";
    case Sha2Path::kBmi2:
      return "BMI2";
    case Sha2Path::kShaInstructions:
      return "SHA instructions";
  }
  // The switch has no default label, so a compiler that checks switches can report an enumerator
  // left without a name; a value outside the enumeration still gets a printable string.
  return "?";
}

// AnswersFor matches `digest` against the answer table, so it must be spelt as it is there, slash
// included; `name` goes only into failure messages.
struct Algorithm {
  std::string name;    // "SHA-224 on BMI2"
  std::string digest;  // "SHA-224"
  const char* evp;     // libcrypto's name for it
  std::size_t digest_bytes;
  engine_checks::MakeEngine make;
};

// Every algorithm on every path that this processor has, and with `plain` also as the plain
// constructor makes it (on the fastest path, which the test of FastestPath checks).
std::vector<Algorithm> Algorithms(bool plain) {
  const struct {
    const char* digest;
    const char* evp;
    std::size_t digest_bytes;
    // Chooses the engine class, Sha256Engine if true and Sha512Engine if false. The digest length
    // could not do so, since 28 and 32 bytes each occur once on either side.
    bool on_32_bit_words;
  } digests[] = {
      {"SHA-224", "SHA224", 28, true},          {"SHA-256", "SHA256", 32, true},
      {"SHA-384", "SHA384", 48, false},         {"SHA-512", "SHA512", 64, false},
      {"SHA-512/224", "SHA512-224", 28, false}, {"SHA-512/256", "SHA512-256", 32, false},
  };
  std::vector<Algorithm> algorithms;
  for (const auto& d : digests) {
    for (Sha2Path path : {Sha2Path::kPortable, Sha2Path::kBmi2, Sha2Path::kShaInstructions}) {
      const std::size_t n = d.digest_bytes;
      engine_checks::MakeEngine make;
      if (d.on_32_bit_words && Sha256Engine::HasPath(path)) {
        // The lambda copies `n` and `path`: the factory is called after this function has
        // returned, when the loop's own variables are gone.
        make = [=] { return std::make_unique<Sha256Engine>(Sha256Engine::OnPathForTest(n, path)); };
      } else if (!d.on_32_bit_words && Sha512Engine::HasPath(path)) {
        make = [=] { return std::make_unique<Sha512Engine>(Sha512Engine::OnPathForTest(n, path)); };
      } else {
        // A path that the engine does not have here is left out without a failure, so a run covers
        // only the paths of the machine it runs on.
        continue;
      }
      algorithms.push_back(
          {std::string(d.digest) + " on " + PathName(path), d.digest, d.evp, n, make});
    }
    if (!plain) continue;
    const std::size_t n = d.digest_bytes;
    engine_checks::MakeEngine make;
    if (d.on_32_bit_words)
      make = [=] { return std::make_unique<Sha256Engine>(n); };
    else
      make = [=] { return std::make_unique<Sha512Engine>(n); };
    // Name and digest are the same here, so a failure message without " on " points to the plain
    // constructor.
    algorithms.push_back({d.digest, d.digest, d.evp, n, make});
  }
  return algorithms;
}

// 56 bytes: with the 0x80 byte and an 8-byte length that makes 65, one more than a 64-byte block,
// so the padding of SHA-224 and SHA-256 spills into a second block.
const std::string k448Bits = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// 112 bytes do the same to the 128-byte blocks of the other four: 112 + 1 + 16 = 129.
const std::string k896Bits =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
    "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";

// The answers by digest for "", "abc", the 448-bit and the 896-bit
// message, and a million 'a'.
struct Answers {
  const char* algorithm;
  // Positions 0 to 3 follow the `messages` array of KnownAnswersEveryFeeding and position 4 is
  // read by MillionAInRuns, so a change of order here must be made there too.
  const char* hex[5];
};
const Answers kAnswers[] = {
    {"SHA-224",
     {"d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f",
      "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7",
      "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525",
      "c97ca9a559850ce97a04a96def6d99a9e0e0e2ab14e6b8df265fc0b3",
      "20794655980c91d8bbb4c1ea97618a4bf03f42581948b2ee4ee7ad67"}},
    {"SHA-256",
     {"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
      "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
      "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
      "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1",
      "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}},
    {"SHA-384",
     {"38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898"
      "b95b",
      "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c8"
      "25a7",
      "3391fdddfc8dc7393707a65b1b4709397cf8b1d162af05abfe8f450de5f36bc6b0455a8520bc4e6f5fe95b1fe3c8"
      "452b",
      "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa9174"
      "6039",
      "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d"
      "8985"}},
    {"SHA-512",
     {"cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877e"
      "ec2f63b931bd47417a81a538327af927da3e",
      "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3fe"
      "ebbd454d4423643ce80e2a9ac94fa54ca49f",
      "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3bea5778"
      "9ca031ad85c7a71dd70354ec631238ca3445",
      "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5"
      "433ac7d329eeb6dd26545e96e55b874be909",
      "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577"
      "c31beb009c5c2c49aa2e4eadb217ad8cc09b"}},
    {"SHA-512/224",
     {"6ed0dd02806fa89e25de060c19d3ac86cabb87d6a0ddd05c333b84f4",
      "4634270f707b6a54daae7530460842e20e37ed265ceee9a43e8924aa",
      "e5302d6d54bb242275d1e7622d68df6eb02dedd13f564c13dbda2174",
      "23fec5bb94d60b23308192640b0c453335d664734fe40e7268674af9",
      "37ab331d76f0d36de422bd0edeb22a28accd487b7a8453ae965dd287"}},
    {"SHA-512/256",
     {"c672b8d1ef56ed28ab87c3622c5114069bdd3ad7b8f9737498d0c01ecef0967a",
      "53048e2681941ef99b2e29b76b4c7dabe4c2d0c634fc6d46e0e2f13107e7af23",
      "bde8e1f9f19bb9fd3406c90ec6bc47bd36d8ada9f11880dbc8a22a7078b6a461",
      "3928e184fb8690f840da3988121d31be65cb9d3ef83ee6146feac861e19b563a",
      "9a59a052930187a97038cae692f30708aa6491923ef5194394dc68d56c74fb21"}},
};

const Answers& AnswersFor(const Algorithm& algorithm) {
  for (const Answers& answers : kAnswers)
    if (algorithm.digest == answers.algorithm) return answers;
  // ADD_FAILURE records the failure and carries on, so a reference must still be returned. The
  // first row serves for that; the test has already failed by then, whatever the comparison with
  // it gives.
  ADD_FAILURE() << "no answers for " << algorithm.name;
  return kAnswers[0];
}

TEST(Sha2Engines, KnownAnswersEveryFeeding) {
  const std::string messages[4] = {"", "abc", k448Bits, k896Bits};
  for (const Algorithm& algorithm : Algorithms(true)) {
    const Answers& answers = AnswersFor(algorithm);
    // Stops before the fifth answer, which belongs to the million 'a'.
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ("", engine_checks::EveryFeeding(algorithm.make, messages[i], answers.hex[i],
                                                algorithm.digest_bytes))
          << algorithm.name << " of \"" << messages[i] << "\"";
    }
  }
}

// A million 'a' (too long to split at every offset), in runs that leave a partial block at every
// call for either block size, and in whole blocks of SHA-256 (the last one ending the message).
TEST(Sha2Engines, MillionAInRuns) {
  const std::string message(1000000, 'a');
  const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
  // Without the plain engines, which run on one of the paths already in the list.
  for (const Algorithm& algorithm : Algorithms(false)) {
    const char* expected = AnswersFor(algorithm).hex[4];
    // 1000000 is 15625 times 64, so the last run of 64 is a full one; for the 128-byte engines the
    // message ends half way through a block. Runs of 999 take 1001 full calls and a last one of a
    // single byte.
    for (std::size_t run : {std::size_t{64}, std::size_t{999}}) {
      auto engine = algorithm.make();
      for (std::size_t at = 0; at < message.size(); at += run)
        engine->Add(bytes + at, std::min(run, message.size() - at));
      // Finish is given only a pointer, so the vector must have its full size beforehand.
      std::vector<unsigned char> digest(algorithm.digest_bytes);
      engine->Finish(digest.data());
      EXPECT_EQ(expected, support::Hex(digest)) << algorithm.name << " in runs of " << run;
    }
  }
}

#ifdef __linux__
// The plain engines take the fastest path of those that the kernel lists among the processor's
// flags (so that the tests above covered every path there is).
TEST(Sha2Engines, FastestPathOfThoseTheKernelLists) {
  std::ifstream cpuinfo("/proc/cpuinfo");
  ASSERT_TRUE(cpuinfo);
  std::string flags;
  // Stops at the first line that begins with "flags", which describes one processor. The space
  // added to its end lets the last flag be found in the same way as the others.
  for (std::string line; flags.empty() && std::getline(cpuinfo, line);)
    if (line.rfind("flags", 0) == 0) flags = line + " ";
  auto listed = [&](const char* flag) {
    // The spaces on both sides make this a match of whole words: without them "avx" would be found
    // in "avx2".
    return flags.find(" " + std::string(flag) + " ") != std::string::npos;
  };
#ifdef __x86_64__
  const bool sha = listed("sha_ni"), bmi2 = listed("bmi2");
#else
  // On other architectures both engines are expected to take the portable code.
  const bool sha = false, bmi2 = false;
#endif
  const Sha2Path fastest = bmi2 ? Sha2Path::kBmi2 : Sha2Path::kPortable;
  // The SHA instructions count for Sha256Engine alone; Sha512Engine is expected on BMI2 or
  // portable code even where sha_ni is listed. Comparing names and not enumerators makes a failure
  // readable.
  EXPECT_STREQ(PathName(sha ? Sha2Path::kShaInstructions : fastest),
               PathName(Sha256Engine::FastestPath()));
  EXPECT_STREQ(PathName(fastest), PathName(Sha512Engine::FastestPath()));
}
#endif

#ifndef _WIN32
TEST(Sha2Engines, AsLibcryptoOnGeneratedInput) {
  for (std::size_t n : engine_checks::GeneratedLengths()) {
    // Made once for each length and shared by all the algorithms, so that they are compared on the
    // same bytes.
    const std::string message = engine_checks::GeneratedBytes(n, static_cast<unsigned>(n));
    for (const Algorithm& algorithm : Algorithms(false)) {
      EXPECT_EQ(engine_checks::EvpDigestHex(algorithm.evp, message),
                engine_checks::DigestHex(algorithm.make, message, algorithm.digest_bytes))
          << algorithm.name << " of " << n << " generated bytes";
    }
  }
}
#endif

}  // namespace
