// The SHA-3 engine against libcrypto's (engine_vs_libcrypto.h; scalar assembly on x86-64), at
// each of the four lengths.
#include "bench/engine_vs_libcrypto.h"
#include "digest/sha3.h"

int main(int argc, char** argv) {
  std::vector<engine_bench::Case> cases;
  const struct {
    std::size_t bytes;
    const char* evp;
  } lengths[] = {{28, "SHA3-224"}, {32, "SHA3-256"}, {48, "SHA3-384"}, {64, "SHA3-512"}};
  for (const auto& length : lengths) {
    const std::size_t bytes = length.bytes;
    cases.push_back({"sha3_" + std::to_string(bytes * 8), length.evp,
                     [=] { return std::make_unique<Sha3Engine>(bytes); }});
  }
  return engine_bench::Run(argc, argv, cases);
}
