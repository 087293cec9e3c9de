// The MD5 engine behind the common interface: RFC 1321's answers fed in every way, and, natively,
// md5sum on generated input.
#include "digest/md5_engine.h"

#include <gtest/gtest.h>

#include "tests/digest/engine_checks.h"

namespace {

// Compares 16-byte digests as hex, first with fixed answers and then, except on Windows, with what
// md5sum prints. The checks receive a factory and not an engine, so that each call to it starts
// from a new state.
const engine_checks::MakeEngine kMd5 = [] { return std::make_unique<Md5Engine>(); };

TEST(Md5Engine, KnownAnswersEveryFeeding) {
  const struct {
    std::string message;
    const char* md5;
  } table[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& row : table)
    EXPECT_EQ("", engine_checks::EveryFeeding(kMd5, row.message, row.md5, 16)) << row.message;
}

#ifndef _WIN32
TEST(Md5Engine, AsMd5sumOnGeneratedInput) {
  // 55 bytes still fit one block with padding and length (55 + 1 + 8 = 64); at 56 the length field
  // moves to a second.
  for (std::size_t n : {0u, 55u, 56u, 63u, 64u, 65u, 1000u, 70000u}) {
    const std::string message = engine_checks::GeneratedBytes(n, static_cast<unsigned>(n));
    EXPECT_EQ(engine_checks::ToolDigest("md5sum", message),
              engine_checks::DigestHex(kMd5, message, 16))
        << n << " bytes";
  }
}
#endif

}  // namespace
